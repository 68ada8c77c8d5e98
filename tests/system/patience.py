"""How long a system test waits for what it expects before it gives up, for every module here.

Only a failing test ever waits that long, so the default is generous: the machine may be busy
with other work, the sanitizer build runs many times slower, and wine and qemu slower still.
BIGCALC_TEST_PATIENCE, in seconds, sets it for a quick local loop, where a wait that fails should
cost seconds rather than minutes; unset, empty, or anything but a positive decimal number (5,
2.5) means the default. Waits that are longer by nature (a run under wine or valgrind, a product
of a million digits) are multiples of it, so that they shrink with it.
"""

import os
import re

DEFAULT_PATIENCE = 120.0


def patience_from(setting):
    """The patience a value of BIGCALC_TEST_PATIENCE gives: the default for one that is not a
    positive decimal number of seconds."""
    if setting and re.fullmatch(r"[0-9]+(\.[0-9]+)?", setting) and float(setting) > 0:
        return float(setting)
    return DEFAULT_PATIENCE


PATIENCE = patience_from(os.environ.get("BIGCALC_TEST_PATIENCE"))
