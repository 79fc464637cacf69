#!/usr/bin/env python3
"""Reads an archive CSV file with Python's own csv module, as a user's
script would, and prints its rows as JSON: the test compares them with the
archive. Fails when the file is not RFC 4180 as written (UTF-8, CRLF)."""
import csv
import json
import sys
from datetime import datetime


def main(path):
    with open(path, "rb") as raw:
        data = raw.read()
    data.decode("utf-8")
    lines = data.split(b"\r\n")
    if lines[-1] != b"" or any(b"\n" in line or b"\r" in line for line in lines):
        sys.exit("line ends are not CRLF")
    with open(path, newline="", encoding="utf-8") as f:
        reader = csv.DictReader(f, strict=True)
        rows = []
        for row in reader:
            out = {}
            for name, text in row.items():
                if name == "time":
                    moment = datetime.fromisoformat(text)
                    out["utc_s"] = int(moment.timestamp())
                    out["offset_s"] = int(moment.utcoffset().total_seconds())
                elif name in ("method", "flags"):
                    out[name] = text
                elif text == "":
                    out[name] = None  # a value that was not measured
                else:
                    out[name] = float(text)
            rows.append(out)
    print(json.dumps({"columns": reader.fieldnames, "rows": rows}))


if __name__ == "__main__":
    main(sys.argv[1])
