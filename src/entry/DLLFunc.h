// The module's single export and the class reference that selects the
// controller it makes.
#pragma once

#include "entry/DLLBaseCtrller.h"

namespace vantor {

// A plain function pointer rather than a std::function: it is constant-
// initialised, so no other unit's start-up code can find it half made or have
// its assignment wiped by a later constructor.
using TControllerClass = TDLLBaseController* (*)();

// Set once while the library starts (by the controller unit); GetController
// refuses to work without it.
extern TControllerClass DLLControllerClass;

}  // namespace vantor
