#include "engine/Rgb555BlendTables.h"

unsigned char g_Rgb555BlendTables[kRgb555BlendTablesSize];

void BuildRgb555BlendTables() {}
