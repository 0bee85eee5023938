#pragma once

// The window and page icons compiled into the program (":/icon/svg/"),
// drawn in "currentColor" so that they can be tinted at run time.

// Makes them readable; call before the first icon is loaded. Registers
// them once: later calls do nothing.
void initIconResources();
