#pragma once

// The virtual mixer serves the window as well (when no sound device opens), so it lives with
// what both devices share; this name is kept for the runners that include it from here.
#include "platform/audio/virtual_mixer.h"
