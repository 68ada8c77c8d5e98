"""The dialogue's words as the program writes them, written once for every system test: a test
that waits for a prompt, builds the output it expects or reads the results takes them from here.

The words are bytes, as a pipe or a pseudo-terminal gives them; `TEXT` has the same as str, for
screens read back from tmux or wine.
"""

import re
import types

BANNER = b"\t\t\t  * Welcome To Program *"
PROMPT_A = b"Enter Number A :"
PROMPT_B = b"Enter Number B : "
STARS = b"*" * 19
PRODUCT = b"{A*B} ====> "
SUM = b"a+b = "


def until_a(newline=b"\n"):
    """Standard output up to the first key of A."""
    return BANNER + newline * 2 + PROMPT_A


def until_b(newline=b"\n"):
    """Standard output up to the first key of B: A's Enter ends its line."""
    return until_a(newline) + newline * 3 + PROMPT_B


def until_product(newline=b"\n"):
    """Standard output up to the product's first digit."""
    return until_b(newline) + newline * 2 + STARS + newline * 2 + PRODUCT


def transcript(product, sum_, newline=b"\n"):
    """The whole of standard output of a complete run, the results given as bytes."""
    return until_product(newline) + product + SUM + sum_


def results(output, newline=b"\n"):
    """(product, sum) as bytes from the whole of standard output of a complete run, which must be
    the dialogue and nothing else: a line the dialogue does not have fails, where splitting at
    the words would take it for part of a number."""
    found = re.fullmatch(re.escape(until_product(newline)) + rb"(\d*)" + re.escape(SUM) + rb"(\d*)",
                         output)
    if found is None:
        raise AssertionError(f"not the dialogue's output: {output[:120]!r}...{output[-120:]!r}")
    return found.group(1), found.group(2)


def results_line(line):
    """(product, sum) as str from the line of a screen that shows them, which must hold nothing
    else (spaces after it aside)."""
    found = re.fullmatch(re.escape(TEXT.PRODUCT) + r"(\d*)" + re.escape(TEXT.SUM) + r"(\d*)",
                         line.rstrip())
    if found is None:
        raise AssertionError(f"not the results' line: {line!r}")
    return found.group(1), found.group(2)


TEXT = types.SimpleNamespace(**{name: value.decode() for name, value in dict(globals()).items()
                                if name.isupper() and isinstance(value, bytes)})
