// The shell reads the suite layout with the work centre's reader, so that
// both find the same package folders and application server.
#pragma once

#include "workcenter/SuiteLocator.h"
