import QtQuick
import PlonTrim

// One trim handle of the range bar. Its drag starts at the press and reports the
// pointer's position in the bar's coordinates; it never scrubs.
Rectangle {
  id: handle
  required property Item bar
  required property bool endHandle
  required property real centre

  width: 12
  height: 24
  radius: 3
  x: centre - width / 2
  y: 15 - height / 2
  color: PlonStyle.accent
  Accessible.role: Accessible.Slider
  Accessible.onIncreaseAction: bar.tool.adjustHandle(endHandle, 1)
  Accessible.onDecreaseAction: bar.tool.adjustHandle(endHandle, -1)

  MouseArea {
    anchors.fill: parent
    preventStealing: true
    cursorShape: Qt.SizeHorCursor
    function report(mouse) {
      handle.bar.tool.dragHandle(handle.endHandle, mapToItem(handle.bar, mouse.x, mouse.y).x);
    }
    onPressed: mouse => report(mouse)
    onPositionChanged: mouse => report(mouse)
    onReleased: handle.bar.tool.endHandleDrag()
    onCanceled: handle.bar.tool.endHandleDrag()
  }
}
