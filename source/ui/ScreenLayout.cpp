// The main screen's grids of format rows and extras buttons.
#include "ScreenLayout.h"

namespace ScreenLayout
{
UnitRect formatRow (size_t format)
{
    return { 4.0f + (float) (format % 2) * 47.0f, 30.0f + (float) (format / 2) * 12.0f, 45.0f, 10.0f };
}

UnitRect extraButton (size_t index)
{
    return { 4.0f + (float) (index / 2) * 17.0f, 74.0f + (float) (index % 2) * 5.0f, 16.0f, 4.0f };
}
} // namespace ScreenLayout
