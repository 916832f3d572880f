// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The compiler's 128-bit integer, for exact products of 64-bit times and rates (cross
// products, rescaling) that would overflow 64 bits. __extension__ keeps -Wpedantic quiet.
__extension__ typedef __int128 Int128;
