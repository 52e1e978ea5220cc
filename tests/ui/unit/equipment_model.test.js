import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sheetRows, sheetText, suggestions, machineAge } from '../../../ui/js/equipment_model.js';
import { fmtDate } from '../../../ui/js/format.js';

const GiB = 1073741824;
const DAY = 86400000;
const YEAR = 365.25 * DAY;
const NOW = Date.UTC(2025, 5, 15, 15, 0);

const pc = (over = {}) => ({
  maker: 'Lenovo', model: 'IdeaPad 3 15ITL6', isLaptop: true, cpu: 'Intel(R) Core(TM) i5-1135G7 CPU @ 2.40GHz', cores: 4, threads: 8,
  gpu: 'Intel(R) Iris(R) Xe Graphics', ramBytes: 8 * GiB, ramUsedPct: 50, ramModules: 1, ramSlots: 2, ramSpeed: 3200,
  os: 'Windows 11 Home', build: 22631, osInstalled: NOW - 400 * DAY, biosDate: NOW - 1.5 * YEAR, name: 'NOTEBOOK-CASA', ...over,
});
const reading = (over = {}, top = {}) => ({ pc: pc(over), disk: { name: 'WDC PC SN530', media: 'SSD', sizeBytes: 256060514304 }, battery: { healthPct: 82 }, ...top });
const ids = (h, cfg = {}) => suggestions(h, cfg, NOW).map((s) => s.id);

test('the sheet: each line as shown, with the parts that are only there when known', () => {
  const rows = sheetRows(reading(), NOW);
  assert.deepEqual(rows.map((r) => r.label), ['Equipo', 'Procesador', 'Memoria RAM', 'Disco', 'Placa de video', 'Sistema', 'Windows instalado', 'Antigüedad aprox.', 'Nombre del equipo']);
  const v = Object.fromEntries(rows.map((r) => [r.label, r.value]));
  assert.equal(v.Equipo, 'Lenovo IdeaPad 3 15ITL6 (notebook)');
  assert.equal(v.Procesador, 'Intel Core i5-1135G7 @ 2.40GHz · 4 núcleos / 8 hilos');
  assert.equal(v['Memoria RAM'], '8 GB · 1 módulo en 2 ranuras · 3200 MHz');
  assert.equal(v.Disco, 'WDC PC SN530 · SSD · 238 GB');
  assert.equal(v['Placa de video'], 'Intel Iris Xe Graphics');
  assert.equal(v.Sistema, 'Windows 11 Home (compilación 22631)');
  assert.equal(v['Windows instalado'], `${fmtDate(NOW - 400 * DAY)} (hace 1 año)`);
  assert.equal(v['Antigüedad aprox.'], '1 año');
  assert.equal(v['Nombre del equipo'], 'NOTEBOOK-CASA');

  // A desktop whose sources failed: the fallbacks of the health reading (empty text, 0, null).
  const bare = Object.fromEntries(
    sheetRows({ pc: { maker: '', model: '', isLaptop: false, cpu: '', cores: 0, threads: 0, gpu: '', ramBytes: 16 * GiB, ramModules: 0, ramSlots: 4, ramSpeed: 0, os: 'Windows 10 Pro', build: 19045, osInstalled: null, biosDate: null, name: '' }, disk: { name: '', media: 'Unspecified', sizeBytes: 512 * GiB } }, NOW).map((r) => [r.label, r.value]),
  );
  assert.deepEqual(bare, {
    Equipo: '—', Procesador: '—', 'Memoria RAM': '16 GB', Disco: '— · — · 512 GB', 'Placa de video': '—', Sistema: 'Windows 10 Pro (compilación 19045)',
    'Windows instalado': '—', 'Antigüedad aprox.': '—', 'Nombre del equipo': '—',
  });
  assert.equal(Object.fromEntries(sheetRows(reading({ ramModules: 2, ramSlots: 0 }, { disk: { name: 'ST1000', media: 'HDD', sizeBytes: 1000204886016 } }), NOW).map((r) => [r.label, r.value]))['Memoria RAM'], '8 GB · 2 módulos · 3200 MHz');
  assert.equal(sheetRows(reading({}, { disk: { name: 'ST1000', media: 'HDD', sizeBytes: 1000204886016 } }), NOW)[3].value, 'ST1000 · mecánico · 932 GB');
  assert.equal(sheetRows(reading({ maker: 'HP', model: 'ProDesk 400', isLaptop: false }), NOW)[0].value, 'HP ProDesk 400');
  // No reading block at all still gives a whole sheet of placeholders, never an exception.
  assert.equal(sheetRows({}, NOW).length, 9);
});

test('"Copiar ficha" text: one "label: value" line per item', () => {
  assert.equal(sheetText([{ label: 'Equipo', value: 'HP 240' }, { label: 'Disco', value: 'X · SSD · 238 GB' }]), 'Equipo: HP 240\nDisco: X · SSD · 238 GB');
});

test('machine age in whole years from the BIOS date, never below 0', () => {
  const cases = [
    [null, null],
    [0, null],
    [NOW - 3 * YEAR + DAY, 2],
    [NOW - 3 * YEAR, 3],
    [NOW + 30 * DAY, 0],
  ];
  for (const [bios, want] of cases) assert.equal(machineAge(bios, NOW), want, String(bios));
});

test('upgrade suggestions and their boundaries', () => {
  const old = NOW - 4 * YEAR;
  const upToDate = { mode: 'cliente', order: '48213', lastService: NOW - 60 * DAY };
  const cases = [
    ['8 GB at 74 %', reading({ ramUsedPct: 74 }), {}, []],
    ['8 GB at 75 %', reading({ ramUsedPct: 75 }), {}, ['ram']],
    ['16 GB at 95 %', reading({ ramBytes: 16 * GiB, ramUsedPct: 95 }), {}, []],
    ['7.8 GB visible counts as 8', reading({ ramBytes: 7.8 * GiB, ramUsedPct: 90 }), {}, ['ram']],
    ['RAM use unknown', reading({ ramUsedPct: null }), {}, []],
    ['a mechanical disk', reading({}, { disk: { media: 'HDD' } }), {}, ['ssd']],
    ['a disk of unknown kind', reading({}, { disk: { media: 'Unspecified' } }), {}, []],
    ['battery at 69 %', reading({}, { battery: { healthPct: 69 } }), {}, ['bateria']],
    ['battery at 70 %', reading({}, { battery: { healthPct: 70 } }), {}, []],
    ['battery health unknown', reading({}, { battery: { healthPct: null } }), {}, []],
    ['a desktop', reading({}, { battery: null }), {}, []],
    ['3 years old', reading({ biosDate: NOW - 3 * YEAR }), {}, ['limpieza']],
    ['4 years old, free mode', reading({ biosDate: old }), { mode: 'publico' }, ['limpieza']],
    ['4 years old, linked and up to date', reading({ biosDate: old }), upToDate, []],
    ['4 years old, linked, service due', reading({ biosDate: old }), { ...upToDate, lastService: NOW - 7 * 30.44 * DAY }, ['limpieza']],
    ['4 years old, linked, never serviced', reading({ biosDate: old }), { mode: 'cliente', order: '1' }, ['limpieza']],
    ['everything at once, in order', reading({ ramUsedPct: 88, biosDate: old }, { disk: { media: 'HDD' }, battery: { healthPct: 40 } }), {}, ['ram', 'ssd', 'bateria', 'limpieza']],
  ];
  for (const [name, h, cfg, want] of cases) assert.deepEqual(ids(h, cfg), want, name);
});

test('suggestion texts and WhatsApp messages', () => {
  const [ram, ssd, bat, clean] = suggestions(reading({ ramUsedPct: 81, biosDate: NOW - 5 * YEAR }, { disk: { media: 'HDD' }, battery: { healthPct: 55 } }), {}, NOW);
  assert.deepEqual([ram.title, ram.text, ram.message], ['Sumar memoria RAM', 'Tenés 8 GB y está al 81%. Hay ranuras libres: se puede ampliar fácil.', 'Hola Vorquel, quiero sumar memoria RAM a mi Lenovo IdeaPad 3 15ITL6 (tiene 8 GB).']);
  assert.deepEqual([ssd.title, ssd.message], ['Pasar a disco SSD', 'Hola Vorquel, quiero pasar mi Lenovo IdeaPad 3 15ITL6 a disco SSD.']);
  assert.deepEqual([bat.title, bat.text, bat.message], ['Cambiar la batería', 'Rinde el 55% de cuando era nueva.', 'Hola Vorquel, quiero cambiar la batería de mi Lenovo IdeaPad 3 15ITL6.']);
  assert.deepEqual(
    [clean.title, clean.text, clean.message],
    ['Limpieza interna y pasta térmica', 'Tu equipo tiene unos 5 años. Limpiar el polvo y cambiar la pasta térmica baja la temperatura y evita que se ponga lenta.', 'Hola Vorquel, quiero hacerle una limpieza interna a mi Lenovo IdeaPad 3 15ITL6.'],
  );
  // Every slot taken: the RAM can only be replaced.
  assert.equal(suggestions(reading({ ramUsedPct: 81, ramModules: 2, ramSlots: 2 }), {}, NOW)[0].text, 'Tenés 8 GB y está al 81%. Se puede reemplazar por módulos más grandes.');
});
