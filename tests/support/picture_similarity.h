// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "support/media_probe.h"

// The structural similarity of two decoded pictures' luma (1 when equal), averaged over 8x8
// windows: how near a re-encoded picture comes to the one it stands in for. Pictures of
// different sizes give 0.
double lumaSsim(const media_probe::Picture& a, const media_probe::Picture& b);
