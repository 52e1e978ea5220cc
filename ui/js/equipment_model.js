// "Mi equipo" as plain data: the equipment sheet read from the stored health reading and the hardware
// upgrades worth asking the shop about. No DOM here; screens/equipment.js draws it.

import { gb, plural, cleanHw, fmtDate, agoText, toTime, DAY } from './format.js';
import { serviceState } from './score.js';

const GiB = 1073741824;

const known = (v) => typeof v === 'number' && Number.isFinite(v) && v > 0;

function machineName(pc) {
  return `${pc.maker ?? ''} ${pc.model ?? ''}`.trim();
}

/** Whole years since the BIOS release date, never below 0; null without that date. */
export function machineAge(biosDate, now = Date.now()) {
  const t = toTime(biosDate);
  if (t === null) return null;
  return Math.max(0, Math.floor((now - t) / DAY / 365.25));
}

export function ramGB(pc) {
  return Math.round((Number(pc.ramBytes) || 0) / GiB);
}

/** The sheet, one { label, value } per line, in the order shown. */
export function sheetRows(health, now = Date.now()) {
  const pc = (health && health.pc) || {};
  const disk = (health && health.disk) || {};

  const name = machineName(pc);
  let equipo = name || '—';
  if (pc.isLaptop) equipo += ' (notebook)';

  let cpu = cleanHw(pc.cpu) || '—';
  if (known(pc.cores)) cpu += ` · ${pc.cores} núcleos / ${pc.threads} hilos`;

  let ram = `${ramGB(pc)} GB`;
  if (known(pc.ramModules)) {
    ram += ` · ${plural(pc.ramModules, 'módulo', 'módulos')}`;
    if (known(pc.ramSlots)) ram += ` en ${pc.ramSlots} ranuras`;
  }
  if (known(pc.ramSpeed)) ram += ` · ${pc.ramSpeed} MHz`;

  const kind = disk.media === 'SSD' ? 'SSD' : disk.media === 'HDD' ? 'mecánico' : '—';
  const installed = toTime(pc.osInstalled);
  const age = machineAge(pc.biosDate, now);

  return [
    { label: 'Equipo', value: equipo },
    { label: 'Procesador', value: cpu },
    { label: 'Memoria RAM', value: ram },
    { label: 'Disco', value: `${disk.name || '—'} · ${kind} · ${gb(disk.sizeBytes, 0)}` },
    { label: 'Placa de video', value: cleanHw(pc.gpu) || '—' },
    { label: 'Sistema', value: `${pc.os ?? ''} (compilación ${pc.build ?? ''})` },
    { label: 'Windows instalado', value: installed === null ? '—' : `${fmtDate(installed)} (${agoText(installed, now)})` },
    { label: 'Antigüedad aprox.', value: age === null ? '—' : plural(age, 'año', 'años') },
    { label: 'Nombre del equipo', value: pc.name || '—' },
  ];
}

/** What "Copiar ficha" puts on the clipboard: "label: value" per line. */
export function sheetText(rows) {
  return rows.map((r) => `${r.label}: ${r.value}`).join('\n');
}

/** The upgrades that apply, in order: { id, title, text, message } (message for the shop's WhatsApp). */
export function suggestions(health, cfg = {}, now = Date.now()) {
  const pc = (health && health.pc) || {};
  const disk = (health && health.disk) || {};
  const battery = health && health.battery;
  const model = machineName(pc) || 'PC';
  const out = [];

  const gbs = ramGB(pc);
  const used = pc.ramUsedPct;
  if (known(gbs) && gbs <= 8 && typeof used === 'number' && used >= 75) {
    const free = Number(pc.ramSlots) > Number(pc.ramModules);
    out.push({
      id: 'ram',
      title: 'Sumar memoria RAM',
      text: `Tenés ${gbs} GB y está al ${used}%. ${free ? 'Hay ranuras libres: se puede ampliar fácil.' : 'Se puede reemplazar por módulos más grandes.'}`,
      message: `Hola Vorquel, quiero sumar memoria RAM a mi ${model} (tiene ${gbs} GB).`,
    });
  }
  if (disk.media === 'HDD') {
    out.push({
      id: 'ssd',
      title: 'Pasar a disco SSD',
      text: 'Es la mejora que más se nota: Windows y los programas abren varias veces más rápido.',
      message: `Hola Vorquel, quiero pasar mi ${model} a disco SSD.`,
    });
  }
  if (battery && typeof battery.healthPct === 'number' && battery.healthPct < 70) {
    out.push({
      id: 'bateria',
      title: 'Cambiar la batería',
      text: `Rinde el ${battery.healthPct}% de cuando era nueva.`,
      message: `Hola Vorquel, quiero cambiar la batería de mi ${model}.`,
    });
  }
  const age = machineAge(pc.biosDate, now);
  const svc = cfg.mode === 'cliente' ? serviceState(cfg, now) : null;
  const serviceCurrent = !!svc && svc.key === 'ok';
  if (age !== null && age >= 3 && !serviceCurrent) {
    out.push({
      id: 'limpieza',
      title: 'Limpieza interna y pasta térmica',
      text: `Tu equipo tiene unos ${age} años. Limpiar el polvo y cambiar la pasta térmica baja la temperatura y evita que se ponga lenta.`,
      message: `Hola Vorquel, quiero hacerle una limpieza interna a mi ${model}.`,
    });
  }
  return out;
}
