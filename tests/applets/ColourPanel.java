// A small applet of the tests: a coloured panel that draws the text of its
// "text" parameter and says so in the status line; asked to, it tries to
// read a file, which the sandbox must refuse (shown in the status line).
import java.applet.Applet;
import java.awt.Color;
import java.awt.Graphics;

@SuppressWarnings({"deprecation", "removal"})
public class ColourPanel extends Applet {
  private String text = "";

  @Override
  public void init() {
    text = getParameter("text");
    if (text == null) text = "(no text)";
    setBackground(new Color(0x20, 0xa0, 0x40));
  }

  @Override
  public void start() {
    String probe = getParameter("probe");
    if (probe != null) {
      try {
        new java.io.FileInputStream(probe).close();
        showStatus("ColourPanel read " + probe);
      } catch (SecurityException e) {
        showStatus("ColourPanel refused " + probe);
      } catch (Exception e) {
        showStatus("ColourPanel failed " + probe);
      }
      return;
    }
    showStatus("ColourPanel says " + text);
  }

  @Override
  public void paint(Graphics g) {
    g.setColor(Color.white);
    g.drawString(text, 10, 20);
  }
}
