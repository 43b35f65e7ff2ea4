# The facts of the build under test, read from the screen.json it writes (VL_SCREEN_JSON): the palette, the
# main screen's and panels' places in layout units, the format table and the product's fixed texts.
import json
import os
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parents[2]


def _load():
    path = Path(os.environ.get("VL_SCREEN_JSON") or REPO_ROOT / "build" / "generated" / "screen.json")
    if not path.is_file():
        raise RuntimeError("no screen facts at %s: build vl_installer (it writes screen.json) or set VL_SCREEN_JSON"
                           % path)
    return json.loads(path.read_text(encoding="utf-8"))


FACTS = _load()


def _rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


PALETTE = {name: _rgb(value) for name, value in FACTS["palette"].items()}

# Theme colours as the screen draws them.
DARK1 = PALETTE["dark1"]
DARK2 = PALETTE["dark2"]
LIGHT1 = PALETTE["light1"]
LIGHT2 = PALETTE["light2"]
GREEN = PALETTE["highlight1"]
BLUE = PALETTE["highlight2"]
YELLOW = PALETTE["highlight3"]
ORANGE = PALETTE["highlight4"]

# Where things are, in layout units (u = content width / 100): (x, y, width, height).
MAIN_LAYOUT = {name: tuple(box) for name, box in FACTS["main"].items()}
MAIN_LAYOUT["NEUTRAL"] = (70, 60, 1, 1)  # a spot on the main screen that is no button and carries no text
PANEL_LAYOUT = {name: tuple(box) for name, box in FACTS["panel"].items()}

FORMAT_FIELDS = ("name", "bundle_extension", "settings_key", "default_folder", "archive_file", "icon_file")

# The formats as the program's own table lists them: name -> FORMAT_FIELDS, in order.
FORMAT_TABLE = {row["name"]: {field: row[field] for field in FORMAT_FIELDS} for row in FACTS["formats"]}
FORMATS = tuple(FORMAT_TABLE)


def product_config():
    """The product's fixed texts (addresses, names) as the build carries them."""
    return dict(FACTS["product"])


def install_folder(home, fmt):
    """A format's default install folder below a home folder."""
    return Path(home) / FORMAT_TABLE[fmt]["default_folder"]


def bundle_path(home, fmt):
    """Where the product's bundle of a format lies in the default install folder."""
    return install_folder(home, fmt) / (FACTS["product"]["bundleName"] + FORMAT_TABLE[fmt]["bundle_extension"])


def payload_archive(fmt):
    """The zip archive that the build embeds for a format ("VST3", "CLAP", "LV2")."""
    folder = os.environ.get("VL_PAYLOAD_ARCHIVES") or str(Path(os.environ.get("VL_INSTALLER", ".")).parent / "payload")
    return Path(folder) / FORMAT_TABLE[fmt]["archive_file"]
