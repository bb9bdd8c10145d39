// The translation unit that builds the service suites' shared precompiled header.
