// Win32 stand-in: everything the engine and the disk call, in one include.
#pragma once

#include "win32/Com.h"
#include "win32/Debug.h"
#include "win32/Dialog.h"
#include "win32/Files.h"
#include "win32/Gdi.h"
#include "win32/Geometry.h"
#include "win32/Module.h"
#include "win32/Path.h"
#include "win32/DisplayCaps.h"
#include "win32/Present.h"
#include "win32/Sync.h"
#include "win32/Thread.h"
#include "win32/Time.h"
#include "win32/Types.h"
#include "win32/User.h"
