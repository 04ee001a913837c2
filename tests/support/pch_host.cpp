// Compiles the test suite's precompiled headers; holds no code.
