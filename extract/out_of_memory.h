// The end of a run that ran out of memory.
#pragma once

// Writes the FATAL line saying that memory ran out. It never throws: when
// even the line cannot be made, it is lost and the run still ends FATAL.
void Config__logOutOfMemory() noexcept;
