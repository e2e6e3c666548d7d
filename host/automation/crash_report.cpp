#include "host/automation/crash_report.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace automation {

namespace {

// Filled before a crash and only read during one: the report allocates nothing and calls
// nothing of the C run-time, since the heap or the stack may be what broke.
char programName[64] = "host";
char crashContext[256] = "";

void CopyText(char* to, size_t size, const char* from) {
    std::snprintf(to, size, "%s", from ? from : "");
}

// A line built in a fixed buffer, cut short rather than overrun.
struct Line {
    char text[512];
    size_t length = 0;

    void Add(const char* s) {
        while (*s && length < sizeof text - 1) text[length++] = *s++;
    }
    void AddHex(unsigned long long value, int digits) {
        char hex[17];
        for (int i = digits - 1; i >= 0; --i, value >>= 4) hex[i] = "0123456789ABCDEF"[value & 15];
        hex[digits] = 0;
        Add("0x");
        Add(hex);
    }
};

[[noreturn]] void ReportAndEnd(const EXCEPTION_RECORD* record) {
    const DWORD code = record ? record->ExceptionCode : 0;
    Line line;
    line.Add(programName);
    line.Add(": crashed");
    if (crashContext[0]) {
        line.Add(" ");
        line.Add(crashContext);
    }
    line.Add(": exception ");
    line.AddHex(code, 8);
    line.Add(" (");
    line.Add(ExceptionName(code));
    line.Add(") at ");
    line.AddHex(reinterpret_cast<uintptr_t>(record ? record->ExceptionAddress : nullptr), 16);
    // An access violation also says what was touched, and how.
    if (record && (code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_IN_PAGE_ERROR) &&
        record->NumberParameters >= 2) {
        const ULONG_PTR kind = record->ExceptionInformation[0];
        line.Add(kind == 0 ? ", reading " : kind == 8 ? ", executing " : ", writing ");
        line.AddHex(record->ExceptionInformation[1], 16);
    }
    line.text[line.length++] = '\n';
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.text, static_cast<DWORD>(line.length), &written,
              nullptr);
    // No exit handlers and no DLL detach: they would run in the process that just broke. Wine
    // gives a Unix parent the exit code's low byte alone, which must not read as success.
    TerminateProcess(GetCurrentProcess(), (code & 0xFF) != 0 ? code : 1);
    for (;;) Sleep(INFINITE);
}

LONG WINAPI UnhandledException(EXCEPTION_POINTERS* info) {
    ReportAndEnd(info ? info->ExceptionRecord : nullptr);
}

// Wine ends a thread whose stack overflowed before any unhandled-exception filter runs; a
// handler that sees every exception first still runs, on what is left of the stack.
LONG WINAPI FirstChanceException(EXCEPTION_POINTERS* info) {
    if (info && info->ExceptionRecord &&
        info->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW)
        ReportAndEnd(info->ExceptionRecord);
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

const char* ExceptionName(unsigned long code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION:
            return "access violation";
        case EXCEPTION_STACK_OVERFLOW:
            return "stack overflow";
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
            return "integer division by zero";
        case EXCEPTION_INT_OVERFLOW:
            return "integer overflow";
        case EXCEPTION_ILLEGAL_INSTRUCTION:
            return "illegal instruction";
        case EXCEPTION_PRIV_INSTRUCTION:
            return "privileged instruction";
        case EXCEPTION_BREAKPOINT:
            return "breakpoint";
        case EXCEPTION_DATATYPE_MISALIGNMENT:
            return "misaligned data";
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
            return "array bounds exceeded";
        case EXCEPTION_IN_PAGE_ERROR:
            return "page could not be read";
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
            return "floating-point division by zero";
        case EXCEPTION_FLT_INVALID_OPERATION:
            return "invalid floating-point operation";
        case EXCEPTION_FLT_OVERFLOW:
            return "floating-point overflow";
        case EXCEPTION_FLT_UNDERFLOW:
            return "floating-point underflow";
        case EXCEPTION_FLT_INEXACT_RESULT:
            return "inexact floating-point result";
        case EXCEPTION_FLT_DENORMAL_OPERAND:
            return "denormal floating-point operand";
        case EXCEPTION_FLT_STACK_CHECK:
            return "floating-point stack check";
        case EXCEPTION_NONCONTINUABLE_EXCEPTION:
            return "noncontinuable exception";
        case EXCEPTION_INVALID_DISPOSITION:
            return "invalid disposition";
        case EXCEPTION_GUARD_PAGE:
            return "guard page";
        case EXCEPTION_INVALID_HANDLE:
            return "invalid handle";
        case 0xC0000409:
            return "stack buffer overrun";
        case 0xC0000374:
            return "heap corruption";
        default:
            return "unknown exception";
    }
}

void ReportCrashes(const char* name) {
    CopyText(programName, sizeof programName, name);
    // No error box of the system either: a batch job or a test has no one to answer it.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(UnhandledException);
    AddVectoredExceptionHandler(1, FirstChanceException);
}

void SetCrashContext(const char* context) {
    CopyText(crashContext, sizeof crashContext, context);
}

}  // namespace automation
