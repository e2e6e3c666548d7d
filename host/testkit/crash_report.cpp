#include "host/testkit/crash_report.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace testkit {

namespace {

// Filled before a crash and only read during one: the report allocates nothing, since the
// heap may be what broke.
char programName[64] = "host";
char crashContext[256] = "";

void CopyText(char* to, size_t size, const char* from) {
    std::snprintf(to, size, "%s", from ? from : "");
}

LONG WINAPI ReportAndEnd(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
    const DWORD code = record ? record->ExceptionCode : 0;
    char line[512];
    int n = std::snprintf(line, sizeof line, "%s: crashed%s%s: exception 0x%08lX (%s) at 0x%p",
                          programName, crashContext[0] ? " " : "", crashContext,
                          static_cast<unsigned long>(code), ExceptionName(code),
                          record ? record->ExceptionAddress : nullptr);
    // An access violation also says what was touched: the address and whether it was a read,
    // a write or an execution.
    if (record && (code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_IN_PAGE_ERROR) &&
        record->NumberParameters >= 2 && n > 0 && static_cast<size_t>(n) < sizeof line) {
        const ULONG_PTR kind = record->ExceptionInformation[0];
        n += std::snprintf(line + n, sizeof line - n, ", %s 0x%p",
                           kind == 0   ? "reading"
                           : kind == 8 ? "executing"
                                       : "writing",
                           reinterpret_cast<void*>(record->ExceptionInformation[1]));
    }
    if (n < 0) n = 0;
    if (static_cast<size_t>(n) >= sizeof line - 1) n = static_cast<int>(sizeof line - 2);
    line[n++] = '\n';
    // Straight to the handle: the C run-time's streams may hold locks or buffers of the code
    // that crashed.
    std::fflush(stdout);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(n), &written, nullptr);
    // No exit handlers and no DLL detach: they would run in the process that just broke. Wine
    // gives a Unix parent the exit code's low byte alone, which must not read as success.
    TerminateProcess(GetCurrentProcess(), (code & 0xFF) != 0 ? code : 1);
    return EXCEPTION_EXECUTE_HANDLER;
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
    SetUnhandledExceptionFilter(ReportAndEnd);
}

void SetCrashContext(const char* context) {
    CopyText(crashContext, sizeof crashContext, context);
}

}  // namespace testkit
