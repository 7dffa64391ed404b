#pragma once

// Puts the windows of every part of the program into the main window's table (WindowHooks.h).
void registerWindows();
