"""Every desktop the suite runs on: its window manager, its panel, their settings, the environment the
desktop gives its programs, and what each manager is known to do (Quirk). The suite reads its skips and
expectations here, and docs/window-managers.md's summary is checked against it."""
import enum
import os
import re
import shutil
import subprocess
import typing

from .managers import Managers


def _write(tmp, name, text):
    with open(os.path.join(tmp, name), "w") as f:
        f.write(text)


def _openbox_config(tmp):
    """Openbox's own configuration without the desktop's mouse bindings: a stray click on the desktop
    would open the root menu, whose items start programs and can end the window manager."""
    with open("/etc/xdg/openbox/rc.xml") as f:
        config = f.read()
    _write(tmp, "openbox-rc.xml", re.sub(r'<context name="Root">.*?</context>', "", config, flags=re.S))


def _fluxbox_config(tmp):
    """Fluxbox without its own toolbar (the panel stands for it) and without desktop menus."""
    _write(tmp, "fluxbox-keys", "Mod1 F4 :Close\nMod1 Tab :NextWindow\n")
    _write(tmp, "fluxbox-init", f"session.keyFile: {tmp}/fluxbox-keys\nsession.screen0.toolbar.visible: false\n"
                                "session.screen0.slit.autoHide: true\n")


def _icewm_config(tmp):
    """IceWM without its own task bar (the panel stands for it) and without desktop menus."""
    _write(tmp, "icewm-preferences", "ShowTaskBar=0\nDesktopWinMenuButton=0\nDesktopWinListButton=0\n"
                                     "DesktopMenuButton=0\n")


def _tint2_config(tmp):
    """A taskbar along the bottom with tasks of a fixed width, so the n-th entry is found by position."""
    _write(tmp, "tint2rc", f"""panel_items = T
panel_size = 100% {PANEL_HEIGHT}
panel_position = bottom left horizontal
panel_padding = 0 0 0
panel_dock = 0
wm_menu = 0
strut_policy = follow_size
taskbar_mode = single_desktop
taskbar_padding = 0 0 0
taskbar_sort_order = none
task_text = 1
task_icon = 1
task_centered = 1
task_maximum_size = {PANEL_TASK_WIDTH} {PANEL_HEIGHT}
task_padding = 0 0 0
mouse_left = toggle_iconify
mouse_middle = none
mouse_right = none
""")


def _xfce_panel_config(tmp):
    """Xfce's own panel as a new user gets it (its default layout, which it otherwise offers in a dialog)."""
    channel = os.path.join(tmp, "config", "xfce4", "xfconf", "xfce-perchannel-xml")
    os.makedirs(channel, exist_ok=True)
    shutil.copy("/etc/xdg/xfce4/panel/default.xml", os.path.join(channel, "xfce4-panel.xml"))


def _lxqt_panel_config(tmp):
    """LXQt's panel with its default plugins, as a new user gets it."""
    os.makedirs(os.path.join(tmp, "config", "lxqt"), exist_ok=True)
    shutil.copy("/usr/share/lxqt/panel.conf", os.path.join(tmp, "config", "lxqt", "panel.conf"))


def _ctwm_config(tmp):
    """ctwm with its defaults, less the desktop menus, focusing on a click as the other entries do (its own
    default, the focus following the pointer, gives the keyboard to whatever lies under the pointer)."""
    _write(tmp, "ctwmrc", "NoGrabServer\nRandomPlacement\nShowIconManager\nIconifyByUnmapping\nClickToFocus\n")


def _twm_config(tmp):
    """twm with its defaults but for interactive placement, which waits for a click on every new window."""
    _write(tmp, "twmrc", "RandomPlacement\nNoGrabServer\nIconifyByUnmapping\n")


def _fvwm_config(tmp):
    """fvwm with its stock configuration, less the desktop menus."""
    _write(tmp, "fvwm-config", "Style * ClickToFocus, MinOverlapPlacement\nKey F4 A M Close\n")


def _jwm_config(tmp):
    """JWM's stock configuration without its own tray (the panel stands for it)."""
    _write(tmp, "jwmrc", '<?xml version="1.0"?>\n<JWM><FocusModel>click</FocusModel>'
                         '<Key mask="A" key="F4">close</Key></JWM>\n')


def _i3_config(tmp):
    """i3 with one workspace, no bar, and a way to close a window from the keyboard."""
    _write(tmp, "i3-config", "font pango:monospace 8\nbindsym Mod1+F4 kill\nbindsym Mod1+Tab focus right\n"
                             "focus_follows_mouse no\n")


def _sawfish_config(tmp):
    os.makedirs(os.path.join(tmp, ".sawfish"), exist_ok=True)
    _write(tmp, ".sawfishrc", "")


def _wmaker_config(tmp):
    """Window Maker without its dock, clip and workspace name, which stand over the desktop."""
    defaults = os.path.join(tmp, "GNUstep", "Defaults")
    os.makedirs(defaults, exist_ok=True)
    _write(defaults, "WindowMaker", "{ DisableDock = YES; DisableClip = YES; DisableDrawers = YES;"
                                    " WorkspaceNameDisplayPosition = none; }\n")


def _kwin_config(tmp):
    """KWin with the Breeze decoration, as Plasma sets it."""
    os.makedirs(os.path.join(tmp, "config"), exist_ok=True)
    _write(os.path.join(tmp, "config"), "kwinrc", "[org.kde.kdecoration2]\nlibrary=org.kde.breeze\ntheme=Breeze\n"
                                                  "[Compositing]\nEnabled=false\n")


def _own_mounts(*command, x11_sockets=False):
    """The command in a mount namespace of its own with an empty /run/systemd: GNOME Shell and muffin take a
    /run/systemd for the systemd login manager, which a desktop in Xvfb does not have, and abort. With
    x11_sockets, a folder of the desktop's own over /tmp/.X11-unix: GNOME Shell on Wayland starts XWayland on
    the first display number whose sockets are free and tries 50 (it has found none on a machine running many
    desktops); its XWayland is reached by its abstract socket, from outside as well."""
    mapping = [] if os.geteuid() == 0 else ["--map-current-user"]
    mounts = "if [ -d /run/systemd ]; then mount -t tmpfs tmpfs /run/systemd; fi"
    if x11_sockets:
        mounts = 'mount --bind "$0" /tmp/.X11-unix && ' + mounts
    return ["unshare", *mapping, "--mount", "--", "sh", "-c", mounts + ' && exec "$@"', "{tmp}/x11", *command]


def _gnome_wayland(tmp):
    _gnome_button_layout(tmp)
    os.mkdir(os.path.join(tmp, "x11"))
    os.chmod(os.path.join(tmp, "x11"), 0o1777)  # as /tmp/.X11-unix is, which XWayland checks


def _gnome_button_layout(tmp):
    """A minimise button in the title bar, as GNOME users add it (GNOME's own default has close alone)."""
    keyfiles = os.path.join(tmp, "dconf-keyfiles")
    os.makedirs(keyfiles, exist_ok=True)
    os.makedirs(os.path.join(tmp, "config", "dconf"), exist_ok=True)
    _write(keyfiles, "buttons", "[org/gnome/desktop/wm/preferences]\nbutton-layout='appmenu:minimize,maximize,close'\n")
    subprocess.run(["dconf", "compile", os.path.join(tmp, "config", "dconf", "user"), keyfiles], check=True)


class Quirk(enum.Enum):
    """What a window manager is known to do to any client, as measured; the cases expect it where it is named."""
    NO_ICONIFY_REQUESTS = ("iconifies no client on a request (WM_CHANGE_STATE) as a panel or a pager sends it, "
                           "an xterm neither")
    PLACES_ICONIC_MAPS_ANEW = "at times places a window mapped iconified anew, whatever place it asks for"
    PANEL_GETS_NO_CLICKS = ("a click on tint2's entry brings no window back (fluxbox gives the panel no clicks; "
                            "blackbox, fvwm and ctwm do nothing with what it sends, ctwm for an xterm too)")
    ICONIC_MAP_TAKES_FOCUS = ("takes the keyboard from the window that has it whenever another is mapped iconified "
                              "(jwm gives it to the root, sawfish to a window of its own), an xterm's too")
    STATE_ADD_TOGGLES = ("takes a request to add a state as one to toggle it: a plain window asked twice to be "
                         "maximised is not (Qt asks twice as it maximises a mapped window)")

    @property
    def label(self):
        """Its name in docs/window-managers.md."""
        return self.name.lower().replace("_", "-")


class Helper(typing.NamedTuple):
    """A window manager or a panel: how to start it and how to know it is ready."""
    name: str
    command: list
    ready: typing.Callable
    prepare: typing.Callable = None
    quirks: frozenset = frozenset()  # of Quirk: what the window manager is known to do


class Session(typing.NamedTuple):
    """One desktop of the matrix: a window manager (None for none), the panel a user of it sees, the
    environment its desktop gives every program (its settings back end, its name), and what it is known to do."""
    name: str
    wm: Helper = None
    panel: str = "tint2"
    env: dict = {}
    opt_in: bool = False  # run only when DESKTOPS=all: a large install, or a fault still open
    ewmh: bool = True  # publishes the list of windows a panel reads
    tiling: bool = False  # the manager, not the window, chooses place and size
    compositor: str = None  # a name from COMPOSITORS, started after the window manager
    minimised_mapped: bool = False  # keeps a minimised window mapped, only not drawn (an xterm's too)
    wayland: bool = False  # the manager is a Wayland compositor, no Xvfb: the program runs on its XWayland
    system_bus: bool = False  # an empty bus of its own as the system bus (GNOME Shell and muffin abort without one)

    @property
    def quirks(self):
        """What its window manager is known to do (Quirk), none without one."""
        return self.wm.quirks if self.wm else frozenset()


PANEL_HEIGHT = 30
PANEL_TASK_WIDTH = 150


def _helper(name, *command, prepare=None, ready=Managers.manager_ready, quirks=()):
    return Helper(name, list(command), ready, prepare, frozenset(quirks))


OPENBOX = _helper("openbox", "openbox", "--sm-disable", "--config-file", "{tmp}/openbox-rc.xml",
                  prepare=_openbox_config, quirks={Quirk.PLACES_ICONIC_MAPS_ANEW})
XFWM4 = _helper("xfwm4", "xfwm4", "--compositor=off", "--sm-client-disable")
METACITY = _helper("metacity", "metacity", "--sm-disable", "--no-composite")
MUTTER = _helper("mutter", "mutter", "--x11", "--sm-disable", quirks={Quirk.NO_ICONIFY_REQUESTS})
# Bare: the built-in defaults, whatever the machine has set. As their desktops start them: settings through
# dconf, compositing as they have it.
BARE = {"GSETTINGS_BACKEND": "memory"}
DCONF = {"GSETTINGS_BACKEND": "dconf"}
# The full desktops draw with OpenGL: Mesa's software renderer on Xvfb's GLX.
SOFTWARE_GL = {"LIBGL_ALWAYS_SOFTWARE": "1"}

# Every desktop the suite runs on. {tmp} is the desktop's own directory.
DESKTOPS = {session.name: session for session in (
    Session("openbox", OPENBOX),
    Session("xfwm4", XFWM4),
    Session("metacity", METACITY, env=BARE),
    Session("mutter", MUTTER, env=BARE),
    Session("icewm", _helper("icewm", "icewm", "--config={tmp}/icewm-preferences", prepare=_icewm_config)),
    Session("fluxbox", _helper("fluxbox", "fluxbox", "-rc", "{tmp}/fluxbox-init", prepare=_fluxbox_config,
                               quirks={Quirk.PANEL_GETS_NO_CLICKS})),
    Session("none"),
    Session("xfce", _helper("xfwm4", "xfwm4", "--compositor=on", "--sm-client-disable"), "xfce4-panel",
            {"XDG_CURRENT_DESKTOP": "XFCE"}),
    Session("mate", _helper("marco", "marco", "--sm-disable", "--composite"), "mate-panel",
            {**DCONF, "XDG_CURRENT_DESKTOP": "MATE"}),
    Session("lxqt", OPENBOX, "lxqt-panel", {"XDG_CURRENT_DESKTOP": "LXQt"}),
    Session("lxde", OPENBOX, "lxpanel", {"XDG_CURRENT_DESKTOP": "LXDE"}),
    Session("gnome-flashback", _helper("metacity", "metacity", "--sm-disable"), "gnome-panel",
            {**DCONF, "XDG_CURRENT_DESKTOP": "GNOME-Flashback:GNOME"}),
    Session("gnome", MUTTER, env={**DCONF, "XDG_CURRENT_DESKTOP": "GNOME"}),
    Session("openbox-picom", OPENBOX, compositor="picom"),
    Session("blackbox", _helper("blackbox", "blackbox", quirks={Quirk.PANEL_GETS_NO_CLICKS})),
    Session("fvwm", _helper("fvwm", "fvwm", "-f", "{tmp}/fvwm-config", prepare=_fvwm_config,
                            quirks={Quirk.PANEL_GETS_NO_CLICKS})),
    Session("jwm", _helper("jwm", "jwm", "-f", "{tmp}/jwmrc", prepare=_jwm_config,
                           quirks={Quirk.ICONIC_MAP_TAKES_FOCUS})),
    Session("wmaker", _helper("wmaker", "wmaker", "--no-autolaunch", prepare=_wmaker_config)),
    Session("twm", _helper("twm", "twm", "-f", "{tmp}/twmrc", prepare=_twm_config, ready=Managers.redirect_taken),
            panel="", ewmh=False),
    Session("i3", _helper("i3", "i3", "-c", "{tmp}/i3-config", prepare=_i3_config, quirks={Quirk.NO_ICONIFY_REQUESTS}),
            tiling=True),
    Session("ctwm", _helper("ctwm", "ctwm", "-f", "{tmp}/ctwmrc", prepare=_ctwm_config,
                            quirks={Quirk.PANEL_GETS_NO_CLICKS, Quirk.STATE_ADD_TOGGLES})),
    Session("sawfish", _helper("sawfish", "sawfish", prepare=_sawfish_config, quirks={Quirk.ICONIC_MAP_TAKES_FOCUS})),
    Session("kwin", _helper("kwin_x11", "kwin_x11", "--replace", prepare=_kwin_config),
            env={"XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5"}, opt_in=True),
    # The full desktops, as their users have them: heavy installs, opt-in.
    Session("gnome-shell", _helper("gnome-shell", *_own_mounts("gnome-shell", "--x11", "--replace"),
                                   prepare=_gnome_button_layout, ready=Managers.shell_ready),
            panel="", env={**DCONF, **SOFTWARE_GL, "XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "x11"},
            opt_in=True, minimised_mapped=True, system_bus=True),
    Session("gnome-wayland", _helper("gnome-shell", *_own_mounts("gnome-shell", "--wayland", "--headless",
                                                                 "--virtual-monitor", "1280x1024", x11_sockets=True),
                                     prepare=_gnome_wayland, ready=Managers.xwayland_shell_ready),
            panel="", env={**DCONF, **SOFTWARE_GL, "XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "wayland"},
            opt_in=True, minimised_mapped=True, system_bus=True, wayland=True),
    Session("plasma", _helper("kwin_x11", "kwin_x11", "--replace"), "plasmashell",
            {**SOFTWARE_GL, "XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5", "KDE_FULL_SESSION": "true"},
            opt_in=True),
    Session("cinnamon", _helper("cinnamon", *_own_mounts("cinnamon", "--replace"),
                                ready=Managers.cinnamon_ready), panel="",
            env={**DCONF, **SOFTWARE_GL, "XDG_CURRENT_DESKTOP": "X-Cinnamon"}, opt_in=True, minimised_mapped=True,
            system_bus=True),
    Session("budgie", _helper("budgie-wm", "budgie-wm", "--x11", "--replace"), "budgie-panel",
            {**DCONF, **SOFTWARE_GL, "XDG_CURRENT_DESKTOP": "Budgie:GNOME"}, opt_in=True, minimised_mapped=True,
            system_bus=True),
)}


def _panel(name, *command, prepare=None):
    return Helper(name, list(command), Managers.panel_ready, prepare)


PANELS = {panel.name: panel for panel in (
    _panel("tint2", "tint2", "-c", "{tmp}/tint2rc", prepare=_tint2_config),
    _panel("xfce4-panel", "xfce4-panel", "--sm-client-disable", prepare=_xfce_panel_config),
    _panel("mate-panel", "mate-panel"),
    _panel("lxqt-panel", "lxqt-panel", prepare=_lxqt_panel_config),
    _panel("lxpanel", "lxpanel", "--profile", "default"),
    _panel("gnome-panel", "gnome-panel"),
    _panel("plasmashell", "plasmashell", "--no-respawn"),
    # Budgie's panel takes its settings from the daemon (its session starts both).
    _panel("budgie-panel", "sh", "-c", "budgie-daemon & exec budgie-panel --reset --replace"),
)}

COMPOSITORS = {"picom": Helper("picom", ["picom", "--backend", "xrender", "--config", "/dev/null"],
                               Managers.compositor_ready)}


def selected(name):
    """Whether this run takes the window manager: every run takes all but the opt-in ones."""
    return not DESKTOPS[name].opt_in or os.environ.get("DESKTOPS") == "all"


if __name__ == "__main__":  # the matrix's names, for CTest
    print(";".join(DESKTOPS))
