// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Qt Quick 6.4 tells assistive technology that every item is enabled (disabled items are
// marked only from Qt 6.5 on) and gives a progress bar no value. Installing this once, before
// the first view is shown, wraps the interface Qt Quick makes for each item so that it says
// what the item is: a disabled item is disabled and cannot take focus, a slider or a progress
// bar reads its range from `from`/`to` (or `minimumValue`/`maximumValue`), and an item with a
// `valueText` property gives that as its value's text.
void installAccessibleItems();
