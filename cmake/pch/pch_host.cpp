// Compiles the libraries' precompiled headers; holds no code.
