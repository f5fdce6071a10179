// The one replacement of the global operator new and delete in a test program (kavel_tests adds
// this source to every program), so that allocation failures can be made on demand.
#define KAVEL_TEST_OPERATOR_NEW_SOURCE
#include "kavel_test/AllocationFailure.h"
