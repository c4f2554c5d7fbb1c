#!/usr/bin/env python3
"""Writes date_table.txt: expected results of the date built-ins, computed
with Python's datetime and calendar modules, apart from the runner's code.

Each line is one call: the built-in's name, its arguments, "=", the expected
result. A value is the number of days since 30 December 1899 at 0:00; below 0
the integer part counts days backwards and the time of day is the absolute
value of the fraction. Run: python3 make_date_table.py > date_table.txt
"""
import calendar
import random
from datetime import date, datetime, timedelta

EPOCH = datetime(1899, 12, 30)
FIRST = datetime(1, 1, 1)
LAST = datetime(9999, 12, 31, 23, 59, 59, 999000)
rows = []


def value_of(dt):
    """The value of a datetime, by the convention above."""
    delta = dt - EPOCH
    days = delta.days  # floor
    seconds = delta.seconds + delta.microseconds / 1e6
    fraction = seconds / 86400
    return days + fraction if days >= 0 else days - fraction


def row(name, args, expected, note=""):
    text = " ".join([name] + [repr(float(a)) for a in args] + ["=", repr(float(expected))])
    rows.append(text + (f"  # {note}" if note else ""))


def add_months(dt, months):
    """Same day and time months later; a day past the month's end becomes its
    last day; the month is clamped to January 1 .. December 9999."""
    total = min(max(dt.year * 12 + dt.month - 1 + months, 12), 9999 * 12 + 11)
    year, month = divmod(total, 12)
    month += 1
    day = min(dt.day, calendar.monthrange(year, month)[1])
    return dt.replace(year=year, month=month, day=day)


def valid_date(y, m, d):
    try:
        date(y, m, d)
        return True
    except ValueError:
        return False


def valid_time(h, mi, s):
    return (h, mi, s) == (24, 0, 0) or (0 <= h < 24 and 0 <= mi < 60 and 0 <= s < 60)


def random_datetime(rng, low=FIRST, high=LAST):
    span = int((high - low).total_seconds())
    return low + timedelta(seconds=rng.randrange(span))


rng = random.Random(20070131)

# ---- validity and building ----
years = [1, 4, 100, 400, 1600, 1700, 1899, 1900, 1999, 2000, 2004, 2007, 2008, 2100, 2400, 9999]
for y in years:
    for m in (1, 2, 4, 12):
        for d in (0, 28, 29, 30, 31, 32):
            ok = valid_date(y, m, d)
            row("date_valid_date", (y, m, d), 1 if ok else 0)
            row("date_create_date", (y, m, d), value_of(datetime(y, m, d)) if ok else 0)
for y, m, d in [(0, 1, 1), (10000, 1, 1), (2000, 0, 1), (2000, 13, 1), (65536 + 2000, 1, 1), (2000, 65536 + 3, 65536 + 5)]:
    yy, mm, dd = y % 65536, m % 65536, d % 65536
    ok = valid_date(yy, mm, dd) and 1 <= yy <= 9999
    row("date_valid_date", (y, m, d), 1 if ok else 0, "fields count modulo 65536")
    row("date_create_date", (y, m, d), value_of(datetime(yy, mm, dd)) if ok else 0)
row("date_valid_date", (-1, 1, 1), 0, "-1 counts as 65535")
for h, mi, s in [(0, 0, 0), (12, 30, 45), (23, 59, 59), (24, 0, 0), (24, 0, 1), (24, 1, 0), (25, 0, 0),
                 (0, 60, 0), (0, 0, 60), (65536 + 6, 0, 0), (-1, 0, 0)]:
    hh, mm, ss = h % 65536, mi % 65536, s % 65536
    ok = valid_time(hh, mm, ss)
    row("date_valid_time", (h, mi, s), 1 if ok else 0)
    # 24:00:00 is the midnight that ends the day: value 1.
    row("date_create_time", (h, mi, s), (hh * 3600 + mm * 60 + ss) / 86400 if ok else 0)
for _ in range(60):
    dt = random_datetime(rng)
    y, m, d = dt.year, dt.month, dt.day
    h, mi, s = dt.hour, dt.minute, dt.second
    if rng.random() < 0.2:
        d = rng.choice([29, 30, 31])
    if rng.random() < 0.15:
        h, mi, s = rng.choice([(24, 0, 0), (24, 0, 5), (23, 60, 0), (12, 0, 60)])
    ok = valid_date(y, m, d) and valid_time(h, mi, s)
    expected = 0
    if ok:
        try:
            expected = value_of(datetime(y, m, d) + timedelta(hours=h, minutes=mi, seconds=s))
        except OverflowError:
            ok, expected = True, None
    row("date_valid_datetime", (y, m, d, h, mi, s), 1 if ok else 0)
    if expected is not None:
        row("date_create_datetime", (y, m, d, h, mi, s), expected)
row("date_create_datetime", (2000, 1, 31, 24, 0, 0), value_of(datetime(2000, 2, 1)), "24:00 ends the day")
row("date_create_datetime", (1899, 12, 29, 24, 0, 0), 0.0, "24:00 before day 0")

# ---- taking apart ----
def take_apart(dt, v):
    iso = dt.isocalendar()
    doy = dt.timetuple().tm_yday
    fields = {
        "date_get_year": dt.year, "date_get_month": dt.month, "date_get_day": dt.day,
        "date_get_hour": dt.hour, "date_get_minute": dt.minute, "date_get_second": dt.second,
        "date_get_weekday": dt.isoweekday() % 7 + 1, "date_get_week": iso[1],
        "date_get_day_of_year": doy, "date_get_hour_of_year": (doy - 1) * 24 + dt.hour,
        "date_get_minute_of_year": ((doy - 1) * 24 + dt.hour) * 60 + dt.minute,
        "date_get_second_of_year": (((doy - 1) * 24 + dt.hour) * 60 + dt.minute) * 60 + dt.second,
        "date_days_in_month": calendar.monthrange(dt.year, dt.month)[1],
        "date_days_in_year": 366 if calendar.isleap(dt.year) else 365,
        "date_leap_year": 1 if calendar.isleap(dt.year) else 0,
    }
    for name, expected in fields.items():
        row(name, (v,), expected)


samples = [random_datetime(rng) for _ in range(25)]
samples += [random_datetime(rng, datetime(1800, 1, 1), datetime(1899, 12, 31)) for _ in range(5)]
samples += [datetime(1, 1, 1), datetime(9999, 12, 31, 23, 59, 59), datetime(1899, 12, 30, 6),
            datetime(1899, 12, 29, 6), datetime(1900, 2, 28, 12), datetime(1900, 3, 1), datetime(2000, 2, 29, 23, 59, 59),
            datetime(2010, 1, 1), datetime(2008, 12, 31, 8), datetime(2007, 12, 31), datetime(2009, 12, 31)]
# ISO weeks around the turns of the years.
for y in range(2003, 2016):
    for d in (date(y, 12, 28), date(y, 12, 29), date(y, 12, 31), date(y + 1, 1, 1), date(y + 1, 1, 3), date(y + 1, 1, 4)):
        dt = datetime(d.year, d.month, d.day)
        row("date_get_week", (value_of(dt),), dt.isocalendar()[1])
        row("date_get_weekday", (value_of(dt),), dt.isoweekday() % 7 + 1)
for dt in samples:
    take_apart(dt, value_of(dt))
# Rounded to the nearest millisecond before taking apart.
for dt in [datetime(2005, 6, 30, 23, 59, 59), datetime(2010, 12, 31, 23, 59, 59), datetime(1999, 1, 1, 10, 20, 30)]:
    near = value_of(dt + timedelta(microseconds=999600))  # 0.4 ms before the next second
    nxt = dt + timedelta(seconds=1)
    for name, expected in (("date_get_second", nxt.second), ("date_get_day", nxt.day), ("date_get_year", nxt.year)):
        row(name, (near,), expected, "0.4 ms before a full second")
# Outside the calendar: clamped to its first or last millisecond.
for v, dt in [(1e9, LAST), (-1e9, FIRST), (2958466.5, LAST), (-693594.5, FIRST)]:
    for name in ("date_get_year", "date_get_month", "date_get_day", "date_get_hour"):
        row(name, (v,), getattr(dt, name[9:]), "clamped into the calendar")

# ---- shifting ----
def random_positive_datetime():
    return random_datetime(rng, EPOCH, datetime(2200, 1, 1))


for _ in range(40):
    dt = random_datetime(rng)
    if rng.random() < 0.4:
        dt = dt.replace(day=min(31, calendar.monthrange(dt.year, dt.month)[1]))
    amount = rng.randint(-40, 40)
    row("date_inc_month", (value_of(dt), amount), value_of(add_months(dt, amount)))
    years_amount = rng.randint(-12, 12)
    row("date_inc_year", (value_of(dt), years_amount), value_of(add_months(dt, years_amount * 12)))
for dt, amount in [(datetime(2007, 1, 31, 13, 5), 1), (datetime(2008, 1, 31), 1), (datetime(2007, 12, 31, 6), 2),
                   (datetime(2007, 3, 31), -1), (datetime(2000, 5, 31), -15), (datetime(1899, 12, 31), -1),
                   (datetime(1899, 11, 30, 18), 1)]:
    row("date_inc_month", (value_of(dt), amount), value_of(add_months(dt, amount)))
row("date_inc_year", (value_of(datetime(2008, 2, 29, 9)), 1), value_of(datetime(2009, 2, 28, 9)))
row("date_inc_year", (value_of(datetime(2008, 2, 29)), 4), value_of(datetime(2012, 2, 29)))
for dt, months in [(datetime(9999, 10, 31, 12), 5), (datetime(9990, 1, 15), 100000), (datetime(5, 3, 31, 6), -100),
                   (datetime(2000, 1, 1), 2 ** 31 - 1), (datetime(2000, 1, 1), -(2 ** 31))]:
    row("date_inc_month", (value_of(dt), months), value_of(add_months(dt, months)), "clamped to the calendar")
for _ in range(25):
    dt = random_positive_datetime()
    if rng.random() < 0.4:
        dt = datetime(dt.year, 12, 31, dt.hour, dt.minute)
    row("date_inc_day", (value_of(dt), a := rng.randint(-20, 400)), value_of(dt + timedelta(days=a)))
    row("date_inc_week", (value_of(dt), a := rng.randint(-5, 60)), value_of(dt + timedelta(weeks=a)))
    row("date_inc_hour", (value_of(dt), a := rng.randint(-50, 1000)), value_of(dt + timedelta(hours=a)))
    row("date_inc_minute", (value_of(dt), a := rng.randint(-5000, 90000)), value_of(dt + timedelta(minutes=a)))
    row("date_inc_second", (value_of(dt), a := rng.randint(-90000, 900000)), value_of(dt + timedelta(seconds=a)))

# ---- spans and comparisons ----
for _ in range(15):
    a, b = value_of(random_datetime(rng)), value_of(random_datetime(rng))
    distance = abs(a - b)
    for name, expected in (("date_year_span", distance / 365.25), ("date_month_span", distance / 30.4375),
                           ("date_week_span", distance / 7), ("date_day_span", distance),
                           ("date_hour_span", distance * 24), ("date_minute_span", distance * 1440),
                           ("date_second_span", distance * 86400)):
        row(name, (a, b), expected)
row("date_month_span", (value_of(datetime(2007, 1, 1)), value_of(datetime(2007, 3, 3))), 61 / 30.4375)


def sign(x):
    return (x > 0) - (x < 0)


for _ in range(25):
    dt = random_datetime(rng, datetime(1900, 1, 1), datetime(2300, 1, 1))
    other = dt + timedelta(microseconds=rng.choice([0, 400, -400, 1500, -1500, 3600e6, -86400e6, 7 * 86400e6]))
    a, b = value_of(dt), value_of(other)
    differ = abs((dt - other).total_seconds()) >= 0.001
    row("date_compare_datetime", (a, b), sign((dt > other) - (dt < other)) if differ else 0)
    row("date_compare_date", (a, b), sign(int(a) - int(b)))
for a, b in [(10.9, 10.1), (10.1, 10.9), (-10.9, -10.1), (3.25, 7.25), (3.25, 7.75), (7.5, 3.25)]:
    row("date_compare_date", (a, b), sign(int(a) - int(b)))
    ta, tb = a - int(a), b - int(b)
    row("date_compare_time", (a, b), 0 if abs(ta - tb) < 1 / 86400000 else (-1 if ta < tb else 1))
    row("date_date_of", (a,), float(int(a)))
    row("date_time_of", (a,), a - int(a))

print("# Expected results of the date built-ins, one call a line: name, arguments, '=', result.")
print("# Made by make_date_table.py in this folder (Python's datetime and calendar modules):")
print("#   python3 make_date_table.py > date_table.txt")
for r in rows:
    print(r)
