import { test } from 'node:test';
import assert from 'node:assert/strict';
import { esc, plural, gb, daysAgo, agoText, fmtDate, cleanHw, scaleFor, greeting, num } from '../../../ui/js/format.js';

const DAY = 86400000;
const NOW = Date.UTC(2025, 5, 15, 12, 0, 0);

test('gb: powers of two, decimal comma, MB below one GB', () => {
  const cases = [
    [31000000000, undefined, '28,9 GB'],
    [256000000000, 0, '238 GB'],
    [186000000, undefined, '177 MB'],
    [5000000, undefined, '4,8 MB'],
    [0, undefined, '0,0 MB'],
    [1073741824, undefined, '1,0 GB'],
    [1073741823, undefined, '1024 MB'],
    [150 * 1073741824, undefined, '150 GB'],
    [150 * 1073741824, 2, '150,00 GB'],
    [10 * 1048576, undefined, '10 MB'],
    [9.96 * 1048576, undefined, '10,0 MB'],
    [null, undefined, '—'],
    [undefined, undefined, '—'],
    ['abc', undefined, '—'],
  ];
  for (const [bytes, dec, want] of cases) assert.equal(gb(bytes, dec), want, `gb(${bytes}, ${dec})`);
});

test('daysAgo and agoText around their boundaries', () => {
  assert.equal(daysAgo(null, NOW), null);
  assert.equal(daysAgo(0, NOW), null);
  assert.equal(daysAgo(NOW - 1.99 * DAY, NOW), 1);
  const cases = [
    [null, '—'],
    [0, '—'],
    [NOW + 5 * DAY, 'hoy'],
    [NOW - 3600000, 'hoy'],
    [NOW - DAY, 'ayer'],
    [NOW - 2 * DAY, 'hace 2 días'],
    [NOW - 30 * DAY, 'hace 30 días'],
    [NOW - 31 * DAY, 'hace 1 mes'],
    [NOW - 61 * DAY, 'hace 2 meses'],
    [NOW - 364 * DAY, 'hace 11 meses'],
    [NOW - 365 * DAY, 'hace 1 año'],
    [NOW - 800 * DAY, 'hace 2 años'],
  ];
  for (const [t, want] of cases) assert.equal(agoText(t, NOW), want, `agoText(${t === null ? null : (NOW - t) / DAY} days)`);
});

test('fmtDate writes day, short month and year the es-AR way; no date gives a dash', () => {
  assert.equal(fmtDate(0), '—');
  assert.equal(fmtDate(undefined), '—');
  const s = fmtDate(new Date(2024, 2, 5, 12).getTime());
  assert.match(s, /^5\b.*\bmar\b.*\b2024$/);
  assert.doesNotMatch(s, /03|March/);
});

test('stored or outside values that are not a time give the no-value forms instead of throwing', () => {
  // A settings document or a script answer may hold anything: a date past the calendar's end,
  // a text, a boolean. The helpers answer as if no time were set.
  const junk = [9e15, -9e15, 'abc', '', NaN, Infinity, true, {}, [], '2024-03-05'];
  for (const t of junk) {
    const what = JSON.stringify(t) ?? String(t);
    assert.equal(fmtDate(t), '—', `fmtDate(${what})`);
    assert.equal(agoText(t, NOW), '—', `agoText(${what})`);
    assert.equal(daysAgo(t, NOW), null, `daysAgo(${what})`);
  }
  // The calendar's last day still formats, and a time written as digits is still a time.
  assert.match(fmtDate(8.64e15), /275760$/);
  assert.equal(daysAgo(String(NOW - 2 * DAY), NOW), 2);
});

test('cleanHw strips trademark marks and the CPU word', () => {
  const cases = [
    ['Intel(R) Core(TM) i5-1135G7 CPU', 'Intel Core i5-1135G7'],
    ['Intel(R) Core(TM) i5-1135G7 CPU @ 2.40GHz', 'Intel Core i5-1135G7 @ 2.40GHz'],
    ['Intel(R) Core(TM)2 Duo CPU     E8400  @ 3.00GHz', 'Intel Core2 Duo E8400 @ 3.00GHz'],
    ['AMD Ryzen 5 5600H with Radeon Graphics         ', 'AMD Ryzen 5 5600H with Radeon Graphics'],
    ['Intel(r) Iris(tm) Xe (c)', 'Intel Iris Xe'],
    ['CPUID tool CPU', 'CPUID tool'],
    ['', ''],
    [null, ''],
  ];
  for (const [raw, want] of cases) assert.equal(cleanHw(raw), want, `cleanHw(${raw})`);
});

test('plural takes the singular only for exactly one', () => {
  const cases = [
    [0, '0 programas'],
    [1, '1 programa'],
    [2, '2 programas'],
    [-1, '-1 programas'],
  ];
  for (const [n, want] of cases) assert.equal(plural(n, 'programa', 'programas'), want);
});

test('esc neutralises markup and treats null as empty', () => {
  assert.equal(esc(`<img src=x onerror="alert('1')">&`), '&lt;img src=x onerror=&quot;alert(&#39;1&#39;)&quot;&gt;&amp;');
  assert.equal(esc(null), '');
  assert.equal(esc(undefined), '');
  assert.equal(esc(0), '0');
});

test('scale: 1 up to the designed size, proportional above, capped at 1.5', () => {
  const cases = [
    [1060, 720, 1],
    [880, 600, 1],
    [2120, 1440, 1.5],
    [3840, 2160, 1.5],
    [1590, 1080, 1.5],
    [1920, 1040, 1.44],
    [1272, 2000, 1.2],
    [1366, 728, 1.01],
  ];
  for (const [w, h, want] of cases) assert.equal(scaleFor(w, h), want, `${w}x${h}`);
});

test('greeting by the local hour', () => {
  const cases = [[0, 'Buen día'], [12, 'Buen día'], [13, 'Buenas tardes'], [19, 'Buenas tardes'], [20, 'Buenas noches'], [23, 'Buenas noches']];
  for (const [h, want] of cases) assert.equal(greeting(h), want, `${h} h`);
});

test('num uses the es-AR point for thousands and comma for decimals', () => {
  assert.equal(num(87.45, 1), '87,5');
  assert.equal(num(12345.5, 1), '12.345,5');
  assert.equal(num(null), '—');
});
