import QtQuick
import QtQuick.Controls.Basic
import PlonTrim

// A link to the maker's website: the leading text, the site's name underlined in the
// accent colour, the trailing text. Pressing it asks for the site to be opened.
AbstractButton {
  id: link
  required property string host
  property string leading: ""
  property string trailing: ""
  readonly property string helpText: "Opens the PlonTools website"

  function escaped(text) {
    return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
  }

  padding: 0
  hoverEnabled: true
  font.pixelSize: 12
  font.weight: Font.Medium

  contentItem: Text {
    objectName: "websiteLinkText"
    width: link.availableWidth
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignLeft
    textFormat: Text.StyledText
    font: link.font
    color: PlonStyle.muted
    text: link.escaped(link.leading) + "<u><font color=\"" + PlonStyle.accent + "\">"
          + link.escaped(link.host) + "</font></u>" + link.escaped(link.trailing)
    Accessible.ignored: true
  }

  HoverHandler {
    cursorShape: Qt.PointingHandCursor
  }

  ToolTip.visible: hovered
  ToolTip.delay: 600
  ToolTip.text: helpText

  Accessible.role: Accessible.Link
  Accessible.name: leading + host + trailing
  Accessible.description: helpText
}
