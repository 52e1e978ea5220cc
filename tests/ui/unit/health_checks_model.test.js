// "Salud" without a browser: each card of a health reading, the drive lines and their warning, and
// the questions sent to the shop.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  machineName, driveLines, lowDrivesLine, diskCard, batteryCard, avCard, updateCard, restartCard, checkedText, wspText, trimToast,
} from '../../../ui/js/health_checks_model.js';

const DAY = 86400000;
const GiB = 1073741824;
const NOW = new Date(2026, 5, 15, 18, 30).getTime();

test('disk card: value by the health text as the score reads it, kind, action and the warnings', () => {
  const cases = [
    [{ health: 'Healthy', media: 'SSD', name: 'WDC SN530' }, 'Sano', 'ok', 'WDC SN530 · SSD (rápido)', 'trim', false],
    [{ health: 'OK', media: 'HDD', name: 'ST1000LM035' }, 'Sano', 'ok', 'ST1000LM035 · Disco mecánico (lento)', 'ssd', false],
    // "Unhealthy" holds "Healthy": it must still read as failing.
    [{ health: 'Unhealthy', media: 'SSD' }, 'Con problemas', 'bad', 'Disco del sistema · SSD (rápido)', 'trim', true],
    [{ health: 'Warning', media: 'Unspecified' }, 'Con problemas', 'bad', 'Disco del sistema · tipo no informado', null, true],
    [{ health: 'Pred Fail', media: '' }, 'Con problemas', 'bad', 'Disco del sistema · tipo no informado', null, true],
    [{ health: '', media: 'SSD', name: '  ' }, 'Sin datos', null, 'Disco del sistema · SSD (rápido)', 'trim', false],
  ];
  for (const [disk, value, color, line, action, failing] of cases) {
    const d = diskCard({ disk });
    assert.deepEqual([d.value, d.color, d.line, d.action, d.failing], [value, color, line, action, failing], JSON.stringify(disk));
    assert.equal(d.hddHint, disk.media === 'HDD');
  }
  assert.equal(diskCard({}).value, 'Sin datos');
});

test('drive lines: the system drive first ("C:" when unnamed), then the others with a size, coloured by free share', () => {
  const h = {
    sysDrive: { size: 237 * GiB, free: 40 * GiB },
    otherDrives: [
      { letter: 'D:', size: 100 * GiB, free: 9.99 * GiB },
      { letter: 'E:', size: 0, free: 0 },
      { letter: 'F:', size: 100 * GiB, free: 10 * GiB },
      { letter: 'G:', size: 100 * GiB, free: 20 * GiB },
    ],
  };
  const lines = driveLines(h);
  assert.deepEqual(
    lines.map((l) => [l.letter, l.system, l.color, l.freeText, l.sizeText]),
    [
      ['C:', true, 'warn', '17% libre', '40,0 GB libres de 237 GB'],
      ['D:', false, 'bad', '10% libre', '10,0 GB libres de 100 GB'],
      ['F:', false, 'warn', '10% libre', '10,0 GB libres de 100 GB'],
      ['G:', false, 'ok', '20% libre', '20,0 GB libres de 100 GB'],
    ],
  );
  assert.ok(Math.abs(lines[1].usedPct - 90.01) < 1e-9);
  assert.deepEqual(driveLines({ sysDrive: { size: 0 }, otherDrives: null }), []);
});

test('low drives: one line for the data drives under 10 % free, singular or plural; the system drive never', () => {
  const d = (letter, pct) => ({ letter, size: 100 * GiB, free: pct * GiB });
  const cases = [
    [[d('D:', 5), d('E:', 50), d('F:', 9.9)], 'D: y F: están casi llenos: conviene liberar espacio o mover archivos.'],
    [[d('D:', 5)], 'D: está casi lleno: conviene liberar espacio o mover archivos.'],
    [[d('D:', 10)], null],
    [[], null],
  ];
  for (const [others, want] of cases) {
    assert.equal(lowDrivesLine({ sysDrive: { letter: 'C:', size: 100 * GiB, free: GiB }, otherDrives: others }), want);
  }
});

test('battery card: wear colours, unknown capacity, the capacity line and the advice under 70 %', () => {
  assert.equal(batteryCard({ battery: null }), null);
  const cases = [
    [{ healthPct: 82, design: 45000, full: 36900, cycles: 212 }, 'Rinde el 82%', 'ok', 'Capacidad: 36,9 Wh de 45,0 Wh · 212 ciclos', false],
    [{ healthPct: 80, design: 45000, full: 36000, cycles: 0 }, 'Rinde el 80%', 'ok', 'Capacidad: 36,0 Wh de 45,0 Wh', false],
    [{ healthPct: 69, design: 50000, full: 34500, cycles: null }, 'Rinde el 69%', 'warn', 'Capacidad: 34,5 Wh de 50,0 Wh', true],
    [{ healthPct: 60, design: 50000, full: 30000 }, 'Rinde el 60%', 'warn', 'Capacidad: 30,0 Wh de 50,0 Wh', true],
    [{ healthPct: 59, design: 50000, full: 29500 }, 'Rinde el 59%', 'bad', 'Capacidad: 29,5 Wh de 50,0 Wh', true],
    [{ percent: 64, healthPct: null, design: 0, full: 30000, cycles: 40 }, '64% de carga', null, null, false],
  ];
  for (const [b, value, color, cap, weak] of cases) {
    const c = batteryCard({ battery: b });
    assert.deepEqual([c.value, c.color, c.capacity, c.weak], [value, color, cap, weak], JSON.stringify(b));
  }
  assert.equal(batteryCard({ battery: { healthPct: 90 } }).line, 'de lo que rendía nueva');
  assert.equal(batteryCard({ battery: { percent: 50 } }).line, 'Windows no informa la capacidad original');
});

test('antivirus card: the first product switched on decides; all are named, the off ones marked', () => {
  const cases = [
    [[{ name: 'Avast', enabled: false, upToDate: true }, { name: 'Windows Defender', enabled: true, upToDate: true }], 'Activo y al día', 'ok', 'Avast (apagado) · Windows Defender', false],
    [[{ name: 'ESET', enabled: true, upToDate: false }], 'Activo, sin actualizar', 'warn', 'ESET', false],
    [[{ name: 'McAfee', enabled: false, upToDate: false }], 'Ninguno activo', 'bad', 'McAfee (apagado)', true],
    [[], 'Sin datos', 'bad', 'Windows no informó antivirus.', true],
    [undefined, 'Sin datos', 'bad', 'Windows no informó antivirus.', true],
  ];
  for (const [av, value, color, line, solid] of cases) {
    const c = avCard({ av });
    assert.deepEqual([c.value, c.color, c.line, c.solid], [value, color, line, solid], JSON.stringify(av));
  }
});

test('Windows Update card: at most 35 days is current, orange up to 90, red beyond', () => {
  const cases = [
    [null, 'Sin datos', null, 'Última actualización: —'],
    [NOW - 35 * DAY, 'Al día', 'ok', 'Última actualización: hace 1 mes'],
    [NOW - 36 * DAY, 'Atrasado', 'warn', 'Última actualización: hace 1 mes'],
    [NOW - 90 * DAY, 'Atrasado', 'warn', 'Última actualización: hace 2 meses'],
    [NOW - 91 * DAY, 'Atrasado', 'bad', 'Última actualización: hace 2 meses'],
  ];
  for (const [lastUpdate, value, color, line] of cases) {
    const c = updateCard({ lastUpdate }, NOW);
    assert.deepEqual([c.value, c.color, c.line], [value, color, line], String(lastUpdate));
  }
  assert.equal(updateCard({ lastUpdate: NOW, rebootPending: true }, NOW).waiting, true);
});

test('restart card: days since start, orange from 7, the advice and how loud the button is', () => {
  const cases = [
    [{}, '—', null, 'Último reinicio de Windows.', false],
    [{ lastBoot: NOW - 3600000 }, 'Hoy', null, 'Último reinicio de Windows.', false],
    [{ lastBoot: NOW - DAY }, 'Hace 1 día', null, 'Último reinicio de Windows.', false],
    [{ lastBoot: NOW - 6 * DAY }, 'Hace 6 días', null, 'Último reinicio de Windows.', false],
    [{ lastBoot: NOW - 7 * DAY }, 'Hace 7 días', 'warn', 'Reiniciá de vez en cuando: libera memoria y aplica actualizaciones.', true],
    [{ lastBoot: NOW - DAY, rebootPending: true }, 'Hace 1 día', null, 'Windows tiene una actualización esperando un reinicio.', true],
    [{ lastBoot: NOW - 9 * DAY, rebootPending: true }, 'Hace 9 días', 'warn', 'Windows tiene una actualización esperando un reinicio.', true],
  ];
  for (const [h, value, color, line, solid] of cases) {
    const c = restartCard(h, NOW);
    assert.deepEqual([c.value, c.color, c.line, c.solid], [value, color, line, solid], JSON.stringify(h));
  }
});

test('checked: "hoy" with the time for a reading of today, else how long ago', () => {
  assert.equal(checkedText({ at: new Date(2026, 5, 15, 7, 4).getTime() }, NOW), 'hoy 07:04');
  assert.equal(checkedText({ at: new Date(2026, 5, 14, 7, 0).getTime() }, NOW), 'ayer');
  assert.equal(checkedText({}, NOW), '—');
});

test('questions to the shop name the machine by maker and model', () => {
  const h = { pc: { maker: 'Lenovo', model: 'IdeaPad 3 15ITL6' }, battery: { healthPct: 62 } };
  assert.equal(machineName({ pc: { maker: '', model: ' HP 240 G8 ' } }), 'HP 240 G8');
  assert.equal(wspText('ssd', h), 'Hola Vorquel, quiero consultar por pasar mi Lenovo IdeaPad 3 15ITL6 a disco SSD.');
  assert.equal(wspText('disk', h), 'Hola Vorquel, Windows me marca problemas en el disco de mi Lenovo IdeaPad 3 15ITL6. ¿Me lo pueden revisar?');
  assert.equal(wspText('battery', h), 'Hola Vorquel, quiero consultar por el cambio de batería de mi Lenovo IdeaPad 3 15ITL6 (rinde el 62%).');
});

test('the SSD trim toast: declined, done, failed or no answer', () => {
  assert.equal(trimToast({ ok: false, cancelled: true }), 'No se optimizó: Windows no dio permiso.');
  assert.equal(trimToast({ ok: true }), 'Listo: SSD optimizado.');
  assert.equal(trimToast({ ok: false, error: 'x' }), 'No se pudo optimizar el SSD.');
  assert.equal(trimToast(null), 'No se pudo optimizar el SSD.');
});
