"""Prints, one to a line, the name of each TestCase class that `python3 -m unittest MODULE` runs,
in the order the module has them: each becomes a CTest test of its own (system_tests.cmake).

Run from this folder, as `python3 list_classes.py MODULE`. A module that cannot be imported
makes this fail with the import's error, and CTest then runs the module whole, which fails the
same way where it shows.
"""

import importlib
import sys
import unittest


def test_classes(module):
    """The names by which the module holds a TestCase class with tests, as unittest's loader
    finds them when it runs the whole module."""
    loader = unittest.TestLoader()
    return [name for name, value in vars(module).items()
            if isinstance(value, type) and issubclass(value, unittest.TestCase)
            and loader.getTestCaseNames(value)]


if __name__ == "__main__":
    for name in test_classes(importlib.import_module(sys.argv[1])):
        print(name)
