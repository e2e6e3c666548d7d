#pragma once

namespace test_support {

// Windows of this thread: top-level ones and all their descendants.
int ThreadWindowCount();

// GDI objects this process holds, stock objects aside. GetGuiResources says so where it is
// implemented; wine's answers 0, and there the process's shared GDI handle table is counted.
int LiveGdiObjects();

}  // namespace test_support
