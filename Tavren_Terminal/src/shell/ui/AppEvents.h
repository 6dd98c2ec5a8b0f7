#pragma once

// The broadcasts live at the bottom of the areas, so that every window can hear them.
#include "platform/ui/AppEvents.h"
