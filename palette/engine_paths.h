// The ways the palette engine can run its colour search. All give the same
// ColourMap; the fastest one the processor supports is taken unless one is
// forced (the tests force each in turn).
#pragma once

enum class EnginePath {
  Automatic,  // the vector search when the processor has AVX2, else the plain one
  Plain,      // the same search in portable C++, left to the compiler to vectorise
  Avx2,       // sixteen game colours at a time with AVX2 instructions
};

// The path UpdateColourMap takes; Automatic at start.
extern EnginePath ForcedEnginePath;

// True when this build and this processor can run the path.
bool EnginePathAvailable(EnginePath path);
