#pragma once
// The event classes the framework declares, kept in one source file so their
// declaration order is the order of that file.
class FrameworkEvents {
public:
    // Does nothing at run time; calling it keeps the linker from dropping the
    // declarations when nothing else refers to their file.
    static void EnsureDeclared();
};
