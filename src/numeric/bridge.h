// BRIDGE, to be replaced: the elementary functions still go through the C library's `long double`
// code. On x86 that is the x87 format itself, so the hardware and the software Ext give the same
// bits through it; elsewhere the value is rounded into Ext on the way back. The functions written
// over Ext's own operations replace all of this, and the file goes with them.
#pragma once

#include "numeric/ext.h"

namespace torvel::num::bridge {

// sin, cos, atan, 2^v and log2 v, as the C library's long-double functions give them (sine
// and cosine after TORVEL's own reduction by pi/2).
Ext sin(Ext v);
Ext cos(Ext v);
Ext atan(Ext v);
Ext exp2(Ext v);
Ext log2(Ext v);

}  // namespace torvel::num::bridge
