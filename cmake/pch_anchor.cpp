// The one source of kavrel_test_pch, which exists to build the test programs' shared
// precompiled header.
