import { test } from 'node:test';
import assert from 'node:assert/strict';
import { shareData, headline, beforeAfter, tiles, wrapText, cardTexts, modelLine, ringColor, shareFileName, whatsappShareUrl, withoutScheme } from '../../../ui/js/share_card_model.js';
import { DOWNLOAD_PAGE } from '../../../ui/js/deploy.js';

const GiB = 1073741824;
const base = { score: 0, first: null, freed: 0, startup: 0, boot: null, bootBefore: null, optimized: false, model: '' };
const data = (over) => ({ ...base, ...over });
// Every character 10 px wide at any font: enough to steer the wrapping.
const tenPx = (s) => [...s].length * 10;

test('headline and the before/after line follow the score and its gain', () => {
  const cases = [
    // score, first, headline, before/after
    [85, 85, ['Mi PC quedó', 'como nueva'], null],
    [80, null, ['Mi PC quedó', 'como nueva'], null],
    [70, 60, ['Mi PC quedó', 'mucho mejor'], 'Antes 60  →  Ahora 70'],
    [66, 58, ['Mi PC quedó', 'mucho mejor'], 'Antes 58  →  Ahora 66'],
    [62, 58, ['Mi PC quedó', 'mejor'], 'Antes 58  →  Ahora 62'],
    [79, 78, ['Mi PC quedó', 'mejor'], 'Antes 78  →  Ahora 79'],
    [50, 50, ['Así está', 'mi PC'], null],
    [50, 60, ['Así está', 'mi PC'], null],
    [79, null, ['Así está', 'mi PC'], null],
  ];
  for (const [score, first, h, ba] of cases) {
    const d = data({ score, first });
    assert.deepEqual(headline(d), h, `${score}/${first}`);
    assert.equal(beforeAfter(d), ba, `${score}/${first}`);
  }
});

test('tiles: order, labels, widths and the value size', () => {
  const cases = [
    {
      name: 'no results at all: one check tile across the card',
      d: data({ score: 70 }),
      want: [['✓', 'revisada y al día', 80, 920, 56]],
    },
    {
      name: 'freed, two programs and a boot from 48 to 31: three tiles, no lightning even when optimized',
      d: data({ freed: 3 * GiB, startup: 2, boot: 31, bootBefore: 48, optimized: true }),
      want: [
        ['3,0 GB', 'liberados', 80, 872 / 3, 56],
        ['2', 'programas menos al iniciar', 80 + 872 / 3 + 24, 872 / 3, 56],
        ['48→31 s', 'de arranque', 80 + 2 * (872 / 3 + 24), 872 / 3, 56],
      ],
    },
    {
      name: 'one program, optimized: the lightning tile joins',
      d: data({ startup: 1, optimized: true }),
      want: [
        ['1', 'programa menos al iniciar', 80, 448, 56],
        ['⚡', 'modo optimizado', 552, 448, 56],
      ],
    },
    {
      name: 'a baseline only 2 s slower shows the boot alone',
      d: data({ boot: 40, bootBefore: 42 }),
      want: [['40 s', 'de arranque', 80, 920, 56]],
    },
    {
      name: 'a value longer than 7 characters is drawn at 46 px',
      d: data({ boot: 31, bootBefore: 148 }),
      want: [['148→31 s', 'de arranque', 80, 920, 46]],
    },
  ];
  for (const c of cases) {
    const got = tiles(c.d).map((t) => [t.value, t.label, t.x, t.w, t.valueSize]);
    assert.equal(got.length, c.want.length, c.name);
    got.forEach((g, i) => {
      const w = c.want[i];
      assert.deepEqual(g.slice(0, 2), w.slice(0, 2), c.name);
      assert.ok(Math.abs(g[2] - w[2]) < 1e-9 && Math.abs(g[3] - w[3]) < 1e-9, `${c.name}: x ${g[2]} w ${g[3]}`);
      assert.equal(g[4], w[4], `${c.name}: size of ${g[0]}`);
    });
    for (const t of tiles(c.d)) assert.deepEqual([t.y, t.h], [1060, 150]);
  }
  // The three tiles end exactly at the right margin.
  const last = tiles(data({ freed: 1, startup: 2, boot: 30 })).at(-1);
  assert.ok(Math.abs(last.x + last.w - 1000) < 1e-9);
});

test('wrapText keeps words within the limit and an over-long word whole on its own line', () => {
  const cases = [
    // Exactly at the limit still fits; one pixel less breaks the line.
    ['programas menos al iniciar', 260, ['programas menos al iniciar']],
    ['programas menos al iniciar', 259, ['programas menos al', 'iniciar']],
    ['programas menos al iniciar', 1000, ['programas menos al iniciar']],
    ['revisada y al día', 90, ['revisada', 'y al día']],
    ['supercalifragilístico y más', 100, ['supercalifragilístico', 'y más']],
    ['a supercalifragilístico b', 100, ['a', 'supercalifragilístico', 'b']],
    ['', 100, ['']],
  ];
  for (const [text, max, want] of cases) assert.deepEqual(wrapText(text, max, tenPx), want, `${text} @ ${max}`);
});

test('the card texts: places, fonts and wrapped tile labels', () => {
  const d = data({ score: 70, first: 60, startup: 2, model: 'Lenovo IdeaPad 3' });
  const texts = cardTexts(d, tenPx);
  const at = (text) => texts.find((t) => t.text === text);
  assert.deepEqual([at('Vorquel Vardelo').x, at('Vorquel Vardelo').y], [168, 128]);
  assert.deepEqual([at('Lenovo IdeaPad 3').y, at('Lenovo IdeaPad 3').color], [172, '#9fb0d0']);
  assert.deepEqual([at('mucho mejor').x, at('mucho mejor').y], [80, 418]);
  assert.equal(at('70').font, '800 150px "Segoe UI Variable Display", "Segoe UI", system-ui, sans-serif');
  assert.deepEqual([at('Antes 60  →  Ahora 70').y, at('Antes 60  →  Ahora 70').color], [970, '#c9d6f2']);
  // One tile of 920 px: the label fits on one line, centred on the tile at 112 px below its top.
  assert.deepEqual([at('programas menos al iniciar').x, at('programas menos al iniciar').y], [540, 1172]);
  assert.deepEqual([at('Cuidá tu PC gratis').y, at(withoutScheme(DOWNLOAD_PAGE)).y], [1282, 1326]);
  assert.ok(!withoutScheme(DOWNLOAD_PAGE).includes('://'));

  // In a 290 px tile the label wraps within 260 px, one line every 28 px.
  const three = cardTexts(data({ score: 50, freed: GiB, startup: 2, boot: 30 }), (s) => [...s].length * 12);
  const label = three.filter((t) => t.y >= 1172 && t.color === '#9fb0d0' && /programas|iniciar/.test(t.text));
  assert.deepEqual(label.map((t) => [t.text, t.y]), [['programas menos al', 1172], ['iniciar', 1200]]);
  // Without a first score, or a lower one, there is no before/after line.
  assert.equal(cardTexts(data({ score: 85, first: 85 }), tenPx).filter((t) => t.y === 970).length, 0);
});

test('model line: cut to 40 characters, "Mi PC" when empty', () => {
  const sixty = 'X'.repeat(20) + 'Ñandú Computación Modelo Ultra Delgado 9';
  assert.equal([...sixty].length, 60);
  assert.equal(modelLine(sixty), sixty.slice(0, 40));
  assert.equal(modelLine(''), 'Mi PC');
  // Emoji count as one character each and are never split in half.
  assert.equal(modelLine('💻'.repeat(45)), '💻'.repeat(40));
});

test('share data from the settings document, with missing or broken statistics', () => {
  const health = { at: 1, pc: { maker: ' Lenovo', model: 'IdeaPad 3 ', ramUsedPct: 50, ramBytes: 8 * GiB }, disk: { media: 'SSD', health: 'Healthy' }, sysDrive: { size: 100, free: 50 }, battery: null, av: [{ enabled: true, upToDate: true }], lastUpdate: 1, startupOn: 3 };
  const full = shareData({ health, junkLeft: 0, stats: { firstScore: 61, freedBytes: 5 * GiB, startupDisabled: 2 }, bootHistory: [{ sec: 50 }, { sec: 31 }], bootBaseline: 48, optimizado: true }, 2);
  assert.equal(full.model, 'Lenovo IdeaPad 3');
  assert.deepEqual([full.first, full.freed, full.startup, full.boot, full.bootBefore, full.optimized], [61, 5 * GiB, 2, 31, 48, true]);
  assert.ok(full.score > 0 && full.score <= 100);

  const none = shareData({});
  assert.deepEqual(none, { ...base });
  const broken = shareData({ health, stats: { firstScore: 'abc', freedBytes: null, startupDisabled: 'x' }, bootHistory: [{ sec: 'lento' }], bootBaseline: {} });
  assert.deepEqual([broken.first, broken.freed, broken.startup, broken.boot, broken.bootBefore], [null, 0, 0, null, null]);
  assert.deepEqual(tiles(broken).map((t) => t.value), ['✓']);
  // A score without a first one is never "better" and never compares.
  assert.equal(beforeAfter(broken), null);
});

test('ring colour, file name and the WhatsApp link', () => {
  assert.deepEqual([100, 80, 79, 55, 54, 0].map(ringColor), ['#2ecb86', '#2ecb86', '#e8a53d', '#e8a53d', '#ff5d59', '#ff5d59']);
  // Today's date in UTC: 23:30 in Argentina on the 14th is already the 15th.
  assert.equal(shareFileName(Date.UTC(2025, 2, 15, 2, 30)), 'mi-pc-vorquel-2025-03-15');
  const url = new URL(whatsappShareUrl(82));
  assert.equal(`${url.origin}${url.pathname}`, 'https://wa.me/');
  assert.equal(url.searchParams.get('text'), `Mirá cómo quedó mi PC con Vorquel Vardelo: 82/100 🚀 Es gratis: ${DOWNLOAD_PAGE}`);
  assert.deepEqual([...url.searchParams.keys()], ['text']);
});
