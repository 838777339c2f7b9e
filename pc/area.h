// The program areas: which stage of the run was entered last. The error
// report shows the number of the area in force when a failure happened.
#pragma once

// Every area, with the number the report shows. Each stage enters its area
// as it begins; nothing sets it back when the stage ends.
enum class Area : int {
  Start = 0,              // arming the error trap, text mode and the title line
  Init = 10,              // editor mode, presets, font, the command line and its "Init:" line
  StartupSelection = 15,  // marking and allowing the rows of the start-up preset
  ReferencePalette = 18,  // loading the game palette and its colour-register form
  DirCheck = 20,          // the folder search, the usage text and the output folder dialog
  Analyse = 30,           // reading a picture, with its refusals
  Editor = 40,            // editing, the engine, entering the output folder and finding a free name
  NewFileOpen = 82,       // creating the new version file
  NewFileWrite = 84,      // writing it, and the rest of the editing of that picture
};

// The area entered last; Area::Start when the program begins.
extern Area AreaNumber;
