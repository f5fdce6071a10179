// The program whose precompiled GoogleTest header every test program reuses (kavel_test_pch in
// cmake/Kavel.cmake). It holds no tests of its own.
