#include "script/Scenario.h"

// Placeholder until the compiler lands: a compile that always fails.
int Scenario::Compile()
{
    return 0;
}
