// The shell loads program modules with the work centre's loader, which runs
// the programs one program starts from another the same way.
#pragma once

#include "workcenter/ModuleHost.h"
