#pragma once

// What a process of the host says when it crashes. An unhandled exception (an access
// violation, a stack overflow, a division by zero...) prints one line to standard error,
//   NAME: crashed: exception 0xC0000005 (access violation) at 0x00000001400012AB, writing 0x...
// naming the code, what it means, the address and, for an access violation, what was touched;
// then it ends the process at once with the exception code as its exit code (1 for a code whose
// low byte, all that wine passes on, is 0): no debugger is started, no dialog is shown, and
// nothing more of the damaged process runs.
namespace automation {

// Installs the report for the whole process; name leads its line (the program's name).
void ReportCrashes(const char* name);

// What the process is doing, told after "crashed" when it crashes ("in Suite.Test"); empty
// for nothing. Copied, so the caller's text need not live on.
void SetCrashContext(const char* context);

// The words for an exception code, or "unknown exception".
const char* ExceptionName(unsigned long code);

}  // namespace automation
