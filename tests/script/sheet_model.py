#!/usr/bin/python3
"""An independent model of the spreadsheet files for the tests, in Python's own libraries.

  sheet_model.py read-xlsx FILE         prints the first sheet as JSON rows (zipfile + ElementTree)
  sheet_model.py write-xlsx FILE        writes the JSON rows on stdin as sheet "Captions" (openpyxl)
  sheet_model.py read-csv FILE          prints a UTF-8 CSV file as JSON rows
  sheet_model.py write-csv FILE         writes the JSON rows on stdin as a UTF-8 CSV file
  sheet_model.py write-zip FILE         writes a workbook by hand as other programs write them
  sheet_model.py write-bomb FILE        writes a workbook whose sheet inflates to 130 MB
"""
import csv
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}


def unescape(s):
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), s)


def col_index(ref):
    letters = re.match(r"[A-Z]+", ref).group(0)
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - 64
    return n - 1, int(ref[len(letters):]) - 1


def read_xlsx(path):
    z = zipfile.ZipFile(path)
    strings = []
    if "xl/sharedStrings.xml" in z.namelist():
        root = ET.fromstring(z.read("xl/sharedStrings.xml"))
        for si in root.findall("m:si", NS):
            strings.append(unescape("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"]))))
    root = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    cells = {}
    for c in root.iter("{%s}c" % NS["m"]):
        col, row = col_index(c.get("r"))
        v = c.find("m:v", NS)
        if c.get("t") == "s":
            cells[(row, col)] = strings[int(v.text)]
        elif c.get("t") == "inlineStr":
            cells[(row, col)] = unescape("".join(t.text or "" for t in c.iter("{%s}t" % NS["m"])))
        elif v is not None:
            cells[(row, col)] = v.text or ""
    return to_rows(cells)


def to_rows(cells):
    if not cells:
        return []
    rows = [[] for _ in range(max(r for r, _ in cells) + 1)]
    for (r, c), text in cells.items():
        while len(rows[r]) <= c:
            rows[r].append("")
        rows[r][c] = text
    return rows


RELS = ('<?xml version="1.0" encoding="UTF-8"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>')
WORKBOOK = ('<?xml version="1.0" encoding="UTF-8"?>'
            '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>%s</sheets></workbook>')
SHEET = ('<?xml version="1.0" encoding="UTF-8"?>'
         '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>%s</sheetData></worksheet>')
WS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet"
SS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings"


def write_zip(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("xl/workbook.xml", WORKBOOK % (
            '<sheet name="Notes" sheetId="1" r:id="rId1"/><sheet name="Captions" sheetId="2" r:id="rId2"/>'))
        z.writestr("xl/_rels/workbook.xml.rels", RELS % (
            '<Relationship Id="rId1" Type="%s" Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId2" Type="%s" Target="/xl/worksheets/other.xml"/>'
            '<Relationship Id="rId3" Type="%s" Target="strings/shared.xml"/>' % (WS, WS, SS)))
        z.writestr("xl/strings/shared.xml",
                   '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                   '<si><t>Line</t></si><si><t>CUE</t></si>'
                   '<si><r><rPr><b/></rPr><t>Bold</t></r><r><t xml:space="preserve"> and plain</t></r>'
                   '<rPh sb="0" eb="1"><t>\u3075\u308a</t></rPh></si>'
                   '<si><t>a_x005F_b_x001F_c</t></si></sst>')
        z.writestr("xl/worksheets/sheet1.xml", SHEET % '<row r="1"><c r="A1" t="inlineStr"><is><t>not this one</t></is></c></row>')
        z.writestr("xl/worksheets/other.xml", SHEET % (
            '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>'
            '<c r="G1" t="inlineStr"><is><t>Caption</t></is></c></row>'
            '<row><c><v>1</v></c><c><v>2.5</v></c><c t="b"><v>1</v></c><c r="G2" t="s"><v>2</v></c></row>'
            '<row r="3"><c r="A3" t="inlineStr"><is><r><t>inline </t></r><r><t>\u00e9</t></r></is></c>'
            '<c r="B3" t="str"><f>LOWER("NEXT")</f><v>next</v></c><c r="C3" t="s"><v>3</v></c></row>'))


def write_bomb(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("xl/workbook.xml", WORKBOOK % '<sheet name="Captions" sheetId="1" r:id="rId1"/>')
        z.writestr("xl/_rels/workbook.xml.rels", RELS % (
            '<Relationship Id="rId1" Type="%s" Target="worksheets/sheet1.xml"/>' % WS))
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
            f.write(b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">')
            block = b" " * (1 << 20)
            for _ in range(130):
                f.write(block)
            f.write(b"</worksheet>")


def main():
    cmd, path = sys.argv[1], sys.argv[2]
    if cmd == "read-xlsx":
        json.dump(read_xlsx(path), sys.stdout)
    elif cmd == "write-xlsx":
        import openpyxl
        wb = openpyxl.Workbook()
        ws = wb.active
        ws.title = "Captions"
        for r, row in enumerate(json.load(sys.stdin)):
            for c, text in enumerate(row):
                if text:
                    ws.cell(row=r + 1, column=c + 1, value=text)
        wb.save(path)
    elif cmd == "write-zip":
        write_zip(path)
    elif cmd == "write-bomb":
        write_bomb(path)
    elif cmd == "read-csv":
        with open(path, newline="", encoding="utf-8") as f:
            json.dump([row for row in csv.reader(f)], sys.stdout)
    elif cmd == "write-csv":
        with open(path, "w", newline="", encoding="utf-8") as f:
            csv.writer(f, quoting=csv.QUOTE_ALL).writerows(json.load(sys.stdin))


main()
