// The Java side of the applet host: started by the program with the port
// of its loopback listener and a token, it connects back, sends the token,
// and then runs the applets the host announces, each in a frame embedded
// in the placeholder window whose X11 id the host gives (a frame of its
// own where the runtime has no embedded frame).
//
// Applets run with the limits a browser gave them: their classes come from
// their code base only, through a loader that sees none of ours; they may
// not read or write files, and may connect only back to the code base's
// host. A page's applet can never reach the user's files.
package dunmarq.applet;

import java.applet.Applet;
import java.applet.AppletContext;
import java.applet.AppletStub;
import java.applet.AudioClip;
import java.awt.BorderLayout;
import java.awt.Color;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.Image;
import java.awt.Toolkit;
import java.io.BufferedReader;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.lang.reflect.Constructor;
import java.net.MalformedURLException;
import java.net.Socket;
import java.net.SocketPermission;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.security.CodeSource;
import java.security.PermissionCollection;
import java.security.Permissions;
import java.security.Policy;
import java.security.ProtectionDomain;
import java.security.Permission;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Enumeration;
import java.util.HashMap;
import java.util.Iterator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

@SuppressWarnings({"deprecation", "removal"})
public final class AppletFactory {
  private static OutputStream out;
  private static final Map<String, Running> running = new LinkedHashMap<>();
  private static final Map<String, AppletLoader> loaders = new HashMap<>();

  // Loads the classes of one code base, and nothing of the factory's.
  static final class AppletLoader extends URLClassLoader {
    private final URL codeBase;

    AppletLoader(URL codeBase) {
      super(new URL[] {codeBase}, ClassLoader.getPlatformClassLoader());
      this.codeBase = codeBase;
    }

    // Network back to the code base's host only; no files at all.
    @Override
    protected PermissionCollection getPermissions(CodeSource source) {
      Permissions p = new Permissions();
      String host = codeBase.getHost();
      if (("http".equals(codeBase.getProtocol()) || "https".equals(codeBase.getProtocol())) && host != null
          && !host.isEmpty()) {
        p.add(new SocketPermission(host, "connect,resolve"));
      }
      return p;
    }
  }

  // One applet: its frame, its instance, what the host named it by.
  static final class Running implements AppletStub, AppletContext {
    final String id;
    final String handle;
    final URL documentBase;
    final URL codeBase;
    final Map<String, String> params;
    final String name;
    Frame frame;
    Applet applet;
    boolean active;

    Running(String id, String handle, URL documentBase, URL codeBase, Map<String, String> params, String name) {
      this.id = id;
      this.handle = handle;
      this.documentBase = documentBase;
      this.codeBase = codeBase;
      this.params = params;
      this.name = name;
    }

    public boolean isActive() { return active; }
    public URL getDocumentBase() { return documentBase; }
    public URL getCodeBase() { return codeBase; }
    public String getParameter(String key) {
      for (Map.Entry<String, String> e : params.entrySet())
        if (e.getKey().equalsIgnoreCase(key)) return e.getValue();
      return null;
    }
    public AppletContext getAppletContext() { return this; }
    public void appletResize(int width, int height) {
      send("Resize: " + id + " " + handle + " " + width + " " + height);
    }
    public AudioClip getAudioClip(URL url) { return null; }
    public Image getImage(URL url) { return Toolkit.getDefaultToolkit().createImage(url); }
    public Applet getApplet(String n) {
      synchronized (running) {
        for (Running r : running.values())
          if (r.id.equals(id) && n.equals(r.name)) return r.applet;
      }
      return null;
    }
    public Enumeration<Applet> getApplets() {
      List<Applet> list = new ArrayList<>();
      synchronized (running) {
        for (Running r : running.values())
          if (r.id.equals(id) && r.applet != null) list.add(r.applet);
      }
      return Collections.enumeration(list);
    }
    public void showDocument(URL url) { send("Page: " + id + " " + url); }
    public void showDocument(URL url, String target) { showDocument(url); }
    public void showStatus(String status) { send("Status: " + id + " " + status.replace('\n', ' ').replace('\r', ' ')); }
    public void setStream(String key, InputStream stream) {}
    public InputStream getStream(String key) { return null; }
    public Iterator<String> getStreamKeys() { return Collections.emptyIterator(); }
  }

  static synchronized void send(String line) {
    try {
      out.write((line + "\n").getBytes(StandardCharsets.ISO_8859_1));
      out.flush();
    } catch (Exception e) {
      System.err.println("AppletFactory: cannot write to the host: " + e);
    }
  }

  // ---- The host's lines ------------------------------------------------------

  // Splits a line into its fields: words, quoted texts (nothing escaped)
  // and name="value" pairs as one field "\"name\"=\"value\"".
  static List<String> fields(String line) {
    List<String> f = new ArrayList<>();
    int i = 0;
    int n = line.length();
    while (i < n) {
      while (i < n && line.charAt(i) == ' ') i++;
      if (i >= n) break;
      int start = i;
      if (line.charAt(i) == '"') {
        int close = line.indexOf('"', i + 1);
        if (close < 0) close = n - 1;
        i = close + 1;
        // A parameter: "name"="value".
        if (i + 1 < n && line.charAt(i) == '=' && line.charAt(i + 1) == '"') {
          int close2 = line.indexOf('"', i + 2);
          if (close2 < 0) close2 = n - 1;
          i = close2 + 1;
        }
      } else {
        while (i < n && line.charAt(i) != ' ') i++;
      }
      f.add(line.substring(start, i));
    }
    return f;
  }

  static String unquote(String s) {
    if (s.length() >= 2 && s.startsWith("\"") && s.endsWith("\"")) return s.substring(1, s.length() - 1);
    return s;
  }

  static URL folderUrl(String text) throws MalformedURLException {
    URL u = new URL(text);
    String path = u.getPath();
    if (!path.endsWith("/")) {
      // A code base names a folder.
      u = new URL(u, path.substring(path.lastIndexOf('/') + 1) + "/");
    }
    return u;
  }

  static void handle(String line) {
    List<String> f = fields(line);
    if (f.isEmpty()) return;
    String keyword = f.get(0);
    if (keyword.equals("Exit:")) {
      EventQueue.invokeLater(() -> {
        synchronized (running) {
          for (Running r : new ArrayList<>(running.values())) destroy(r);
        }
        System.exit(0);
      });
      return;
    }
    if (f.size() < 3) return;
    String key = f.get(1) + " " + f.get(2);
    switch (keyword) {
      case "Init:":
        init(f);
        break;
      case "Start:":
        EventQueue.invokeLater(() -> start(key));
        break;
      case "Stop:":
        EventQueue.invokeLater(() -> stop(key));
        break;
      case "Reload:":
      case "Destroy:":
        EventQueue.invokeLater(() -> {
          Running r;
          synchronized (running) {
            r = running.remove(key);
          }
          if (r != null) destroy(r);
        });
        break;
      default:
        System.out.println("AppletFactory: unknown line " + line);
    }
  }

  static void init(List<String> f) {
    if (f.size() < 10) return;
    try {
      String id = f.get(1);
      String handle = f.get(2);
      URL doc = new URL(unquote(f.get(3)));
      String cls = unquote(f.get(5));
      URL codeBase = folderUrl(unquote(f.get(6)));
      int width = Integer.parseInt(f.get(7));
      int height = Integer.parseInt(f.get(8));
      String name = unquote(f.get(9));
      Map<String, String> params = new LinkedHashMap<>();
      for (int k = 10; k < f.size(); k++) {
        String p = f.get(k);
        int eq = p.indexOf("\"=\"");
        if (eq > 0) params.put(p.substring(1, eq), p.substring(eq + 3, p.length() - 1));
      }
      Running r = new Running(id, handle, doc, codeBase, params, name);
      EventQueue.invokeLater(() -> create(r, cls, width, height, Color.decode(f.get(4)) ));
    } catch (Exception e) {
      System.err.println("AppletFactory: bad Init line: " + e);
    }
  }

  static Frame embeddedFrame(long window) {
    try {
      Class<?> c = Class.forName("sun.awt.X11.XEmbeddedFrame");
      Constructor<?> k = c.getConstructor(long.class, boolean.class);
      return (Frame) k.newInstance(window, false);
    } catch (Throwable t) {
      System.err.println("AppletFactory: no embedded frame (" + t + "); a frame of its own instead");
      return null;
    }
  }

  static void create(Running r, String cls, int width, int height, Color background) {
    String className = cls.endsWith(".class") ? cls.substring(0, cls.length() - 6) : cls;
    className = className.replace('/', '.');
    try {
      AppletLoader loader;
      synchronized (loaders) {
        loader = loaders.computeIfAbsent(r.codeBase.toString(), k -> new AppletLoader(r.codeBase));
      }
      Class<?> c = Class.forName(className, true, loader);
      Applet applet = (Applet) c.getDeclaredConstructor().newInstance();
      r.applet = applet;
      long window = Long.decode(r.handle);
      Frame frame = r.id.startsWith("~") ? null : embeddedFrame(window);
      if (frame == null) {
        frame = new Frame(className);
        frame.addWindowListener(new java.awt.event.WindowAdapter() {
          public void windowClosing(java.awt.event.WindowEvent e) {
            send("Page: " + r.id + " ");
          }
        });
      }
      r.frame = frame;
      frame.setLayout(new BorderLayout());
      frame.setBackground(new Color(background.getRGB() & 0xffffff));
      frame.add(applet, BorderLayout.CENTER);
      applet.setStub(r);
      frame.setSize(width, height);
      frame.setVisible(true);
      applet.setSize(width, height);
      applet.init();
      frame.validate();
      synchronized (running) {
        running.put(r.id + " " + r.handle, r);
      }
      System.out.println("AppletFactory: created " + className + " for " + r.id + " " + r.handle);
    } catch (Throwable t) {
      System.err.println("AppletFactory: cannot run " + className + " from " + r.codeBase + ": " + t);
      r.showStatus("Applet " + className + " could not be loaded");
    }
  }

  static void start(String key) {
    Running r;
    synchronized (running) {
      r = running.get(key);
    }
    if (r == null || r.applet == null) return;
    try {
      r.active = true;
      r.applet.start();
      r.frame.setVisible(true);
    } catch (Throwable t) {
      System.err.println("AppletFactory: start failed: " + t);
    }
  }

  static void stop(String key) {
    Running r;
    synchronized (running) {
      r = running.get(key);
    }
    if (r == null || r.applet == null) return;
    try {
      r.active = false;
      r.applet.stop();
    } catch (Throwable t) {
      System.err.println("AppletFactory: stop failed: " + t);
    }
  }

  static void destroy(Running r) {
    try {
      if (r.active) r.applet.stop();
      r.active = false;
      if (r.applet != null) r.applet.destroy();
    } catch (Throwable t) {
      System.err.println("AppletFactory: destroy failed: " + t);
    }
    if (r.frame != null) r.frame.dispose();
    System.out.println("AppletFactory: destroyed " + r.id + " " + r.handle);
  }

  public static void main(String[] args) throws Exception {
    if (args.length < 2) {
      System.err.println("usage: AppletFactory port token");
      System.exit(2);
    }
    int port = Integer.parseInt(args[0]);
    String token = args[1];
    // Our own code may do anything; an applet's code only what its loader gave it.
    Policy.setPolicy(new Policy() {
      @Override
      public boolean implies(ProtectionDomain domain, Permission permission) {
        return !(domain.getClassLoader() instanceof AppletLoader);
      }
    });
    try {
      System.setSecurityManager(new SecurityManager());
    } catch (Throwable t) {
      // A runtime without the sandbox runs no applets at all.
      System.err.println("AppletFactory: this Java runtime cannot sandbox applets (" + t + ")");
      System.exit(1);
    }
    Socket s = new Socket("127.0.0.1", port);
    out = s.getOutputStream();
    send("Token: " + token);
    BufferedReader in = new BufferedReader(new InputStreamReader(s.getInputStream(), StandardCharsets.ISO_8859_1));
    String line;
    while ((line = in.readLine()) != null) {
      handle(line);
      if (line.equals("Exit:")) return;
    }
    // The host went away: so do we.
    System.exit(0);
  }
}
