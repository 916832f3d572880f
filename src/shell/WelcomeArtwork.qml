// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import PlonTrim

// The welcome window's decoration: four thin rings and six fine lines behind the tilted,
// glowing logo. Decoration only; nothing here is read out.
Item {
  id: artwork
  Accessible.ignored: true

  Canvas {
    id: drawing
    objectName: "welcomeArtworkDrawing"
    anchors.fill: parent
    renderStrategy: Canvas.Immediate
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    function rgba(color, opacity) {
      return Qt.rgba(color.r, color.g, color.b, opacity);
    }

    onPaint: {
      const ctx = getContext("2d");
      const w = width, h = height;
      ctx.reset();
      ctx.lineWidth = 1;
      const radii = [93, 110, 131, 156];
      for (let i = 0; i < radii.length; ++i) {
        ctx.strokeStyle = rgba(PlonStyle.accent, 0.21 - 0.041 * i);
        ctx.beginPath();
        ctx.arc(0.53 * w, 0.5 * h, radii[i], 0, 2 * Math.PI);
        ctx.stroke();
      }
      ctx.strokeStyle = rgba(PlonStyle.glow, 0.11);
      for (let k = 0; k < 6; ++k) {
        ctx.beginPath();
        ctx.moveTo(4, h - 18 - 13.5 * k);
        ctx.lineTo(w - 18 - 27 * k, 24);
        ctx.stroke();
      }
    }
  }

  Item {
    objectName: "welcomeArtworkLogo"
    width: 198
    height: 198
    anchors.centerIn: parent
    anchors.horizontalCenterOffset: 8
    rotation: -6

    // The software scene graph turns a painted picture without smoothing; there the logo
    // and its shadow are turned as one smoothed layer, which keeps their edges.
    Item {
      anchors.fill: parent
      anchors.margins: -shadow.reach
      layer.enabled: GraphicsInfo.api === GraphicsInfo.Software
      layer.smooth: true

      SoftShadowItem {
        id: shadow
        anchors.fill: parent
        source: PlonStyle.logoSource
        color: Qt.rgba(PlonStyle.glow.r, PlonStyle.glow.g, PlonStyle.glow.b, 0.46)
        blurRadius: 28
        offset: Qt.point(0, 10)
      }
      PlonLogo {
        anchors.centerIn: parent
        size: 198
      }
    }
  }
}
