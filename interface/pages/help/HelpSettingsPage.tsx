import { Callout, NumberedSections, Term } from "./helpElements";
import type { HelpSection } from "./helpElements";
import { DATA_FOLDER_TEXT } from "./helpRoutes";

const SECTIONS: HelpSection[] = [
  {
    title: "数据库文件夹路径",
    body: (
      <>
        <p>
          器件库和材料库保存在一个名为 <code>ostravane.db</code> 的 SQLite 文件中；这项设置选择它所在的文件夹，文件名是固定的。
        </p>
        <ul>
          <li>
            留空时使用默认位置 <code>{DATA_FOLDER_TEXT}</code>；
          </li>
          <li>
            <Term>Save</Term> 立即切换到新位置，无需重启；
          </li>
          <li>
            <Term>Reset to Default</Term> 恢复默认文件夹；
          </li>
          <li>
            <Term>Refresh</Term> 从磁盘重新读取当前设置。
          </li>
        </ul>
        <p>
          程序自己的数据文件夹是 <code>{DATA_FOLDER_TEXT}</code>，其中有 <code>settings.json</code>、<code>workspace.projects.json</code> 和 <code>thermal-models</code>；日志文件 <code>ostravane.log</code> 与数据库位于同一文件夹。
        </p>
        <p>没有数据库的文件夹会得到一个新数据库，其中有十种内置材料和一个空的器件库。状态栏中的器件数量是确认切换是否成功的最快方法。</p>
        <Callout kind="warning" title="切换路径不会移动数据">
          新路径只是让程序指向另一个数据库，不会复制或合并任何数据。如果要保留当前的器件库，请在切换之前把 <code>ostravane.db</code> 复制到新文件夹中。
        </Callout>
      </>
    ),
  },
  {
    title: "团队共享库",
    body: (
      <p>
        把这项设置指向共享网络盘，整个团队就共用一个器件库：同事录入的热参数立即可用，没有人需要把同一份数据手册查两遍，同一个料号在每个项目中都是相同的数值。
      </p>
    ),
  },
  {
    title: "检查更新",
    body: (
      <p>
        <Term>Help &gt; 检查更新</Term> 显示是否有新版本；如果有，会显示版本号和更新说明，<Term>前往下载</Term> 在浏览器中打开下载地址。
      </p>
    ),
  },
  {
    title: "故障排除",
    body: (
      <>
        <h4>更改数据库路径后库看起来是空的</h4>
        <p>
          那个文件夹有它自己的数据库；切换回原来的路径，可以看到数据仍然在那里。然后把 <code>ostravane.db</code> 复制过去，再重新切换路径。
        </p>
        <h4>热模型文件在另一台机器上打不开</h4>
        <p>
          热模型文件保存在每台机器本地，不会通过共享数据库共享；请把 <code>thermal-models</code> 文件夹也一并复制，或者重新上传这些模型。
        </p>
        <h4>旋转设置未生效</h4>
        <p>
          有两点：修改下拉列表后要点击 <Term>Save Rotation Setting</Term>；并且要重新导入板子，因为这项设置在导入时生效，而不是导入之后。
        </p>
      </>
    ),
  },
];

/** "/help/settings". */
export function HelpSettingsPage() {
  return (
    <>
      <h1>设置与数据指南</h1>
      <p>
        设置页面从 <Term>Tool &gt; Option</Term> 打开。它有两项设置，本页还说明了数据保存在哪里。
      </p>
      <NumberedSections sections={SECTIONS} />
    </>
  );
}
