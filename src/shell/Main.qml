import QtQuick
import QtQuick.Window

Window {
  id: window
  title: "PlonTrim"
  width: 960
  height: 640
  minimumWidth: 720
  minimumHeight: 480
  visible: true
  color: "#1c1a19"
}
