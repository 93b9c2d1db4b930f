"""Private D-Bus daemons: the desktop's session bus (which starts the accessibility bus on the first
request for it) and, for the desktops that need one, an empty system bus."""
import os
import subprocess

from .xserver import _read_line

# A bus with no services and no rules but to let everyone talk: what a system bus is to a desktop that finds
# nothing on it.
EMPTY_BUS_CONFIG = """<busconfig><type>system</type><listen>unix:path={socket}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/>
</policy></busconfig>
"""


def start_bus(arguments, env):
    """A private D-Bus daemon with the arguments: (its process, in a session of its own, and its address)."""
    daemon = subprocess.Popen(["dbus-daemon", *arguments, "--nofork", "--print-address=1"],
                              env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              start_new_session=True)
    try:
        return daemon, _read_line(daemon.stdout, 15, "dbus-daemon")
    except BaseException:
        daemon.kill()
        daemon.wait(5)
        raise


def start_session_bus(directory, env):
    """A private session bus listening in the directory."""
    return start_bus(["--session", f"--address=unix:dir={directory}"], env)


def start_system_bus(directory, env):
    """An empty bus as the system bus (GNOME Shell and muffin abort without one), its configuration and
    socket in the directory."""
    config = os.path.join(directory, "system-bus.conf")
    with open(config, "w") as f:
        f.write(EMPTY_BUS_CONFIG.format(socket=os.path.join(directory, "system_bus_socket")))
    return start_bus([f"--config-file={config}"], env)
