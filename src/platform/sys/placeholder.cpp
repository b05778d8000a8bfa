// The platform layer for files, folders, ini files, processes and clocks.
