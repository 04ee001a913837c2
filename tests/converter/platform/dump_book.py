# Reads a workbook with an independent reader (openpyxl for .xlsx, xlrd for .xls)
# and prints what it finds as JSON: per sheet its name and, per cell, the value's
# kind and text, the number format and the font (bold, colour). Any warning of the
# reader fails the run.
import io
import json
import sys
import warnings

warnings.simplefilter("error")
path = sys.argv[1]
max_rows = int(sys.argv[2]) if len(sys.argv) > 2 else 10**9
result = {"sheets": [], "log": ""}

if path.lower().endswith(".xlsx"):
    import openpyxl
    wb = openpyxl.load_workbook(path, read_only=False)
    for ws in wb.worksheets:
        rows = []
        for r, row in enumerate(ws.iter_rows()):
            if r >= max_rows:
                break
            out = []
            for c in row:
                v = c.value
                kind = type(v).__name__
                text = v.isoformat() if hasattr(v, "isoformat") else ("" if v is None else repr(v) if isinstance(v, float) else str(v))
                color = c.font.color.rgb if c.font is not None and c.font.color is not None else None
                out.append([kind, text, c.number_format, bool(c.font.b), color if isinstance(color, str) else None,
                            c.alignment.horizontal])
            rows.append(out)
        result["sheets"].append({"name": ws.title, "rows": rows, "max_row": ws.max_row, "max_col": ws.max_column})
else:
    import xlrd
    log = io.StringIO()
    book = xlrd.open_workbook(path, formatting_info=True, logfile=log)
    kinds = {0: "empty", 1: "text", 2: "number", 3: "date", 4: "bool", 5: "error", 6: "blank"}
    for sh in book.sheets():
        rows = []
        for r in range(min(sh.nrows, max_rows)):
            out = []
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                fmt = book.format_map[xf.format_key].format_str
                v = cell.value
                text = repr(v) if isinstance(v, float) else str(v)
                out.append([kinds[cell.ctype], text, fmt, bool(font.bold), font.colour_index,
                            xf.alignment.hor_align])
            rows.append(out)
        result["sheets"].append({"name": sh.name, "rows": rows, "max_row": sh.nrows, "max_col": sh.ncols})
    result["log"] = log.getvalue()

sys.stdout.write(json.dumps(result))
