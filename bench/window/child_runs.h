#pragma once

#include <string>

namespace quellmark::bench {

// The measurements that each run in a process of their own, so that their
// peak memory and their start-up are their own. Each prints "name value"
// lines and returns the exit code.

// Times the floors and the window's commands on the mission in `folder`,
// `runs` times over.
int timeWorkspace(const std::string &folder, int runs);

// The peak memory of the window through start-up, typing, Save All and
// Revert All on the mission in `folder`, until its history holds what they
// gave it.
int peakOfWindow(const std::string &folder);

// The peak memory of the window's start-up on the mission in `folder`,
// until its history holds the loaded texts.
int peakOfStartUp(const std::string &folder);

// The peak memory of five bare editors given the texts in `textFolder`
// (UTF-16, one file per section) and shown, for the start-up; for the whole
// run, their texts read out again too.
enum class FloorPeak { Shown, TextsReadOut };
int peakOfWidgetFloor(const std::string &textFolder, FloorPeak until);

// Starts the program's window on the mission in `folder`, an empty window,
// a window with one line of text, or one with a text editor, and prints one
// line once its first frame is painted.
int showMissionWindow(const std::string &folder);
int showEmptyWindow();
int showOneLabelWindow();
int showOneEditorWindow();

} // namespace quellmark::bench
