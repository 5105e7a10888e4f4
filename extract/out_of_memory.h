// The end of a run that ran out of memory.
#pragma once

// Writes the FATAL line saying that memory ran out. It never throws: when
// even the line cannot be made, it is lost and the run still ends FATAL.
void Config__logOutOfMemory() noexcept;

// The transform library ends the process itself when it cannot have memory
// (after writing to standard error); from this call on, such an end is the
// run's usual FATAL end first: the memory line, the program's last line and
// the final message, exit 1.
void Config__endRunWhenTransformMemoryFails() noexcept;
